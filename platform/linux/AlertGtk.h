#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include <platform/Alert.h>

namespace platform::linux_backend {

class AlertWindowGtk;

// An alert as a GtkMessageDialog. Buttons sit right to left in the order added, the first
// one rightmost and the default; their return codes are 1000, 1001, ... in that order. As a
// sheet the dialog is modal and transient for the window; without a window it stands alone.
// Closing the dialog (Escape, the close button) answers with the first button's code, the
// way a Cancel button placed first is meant to be reached.
class AlertGtk : public Alert {
public:
    // The code the end callback receives when the application ends the sheet unanswered.
    static constexpr std::int64_t StoppedReturn = -1000;

    AlertGtk();
    ~AlertGtk() override;

    void addButtonWithTitle(const std::string& title) override;
    void setMessageText(const std::string& text) override;
    void setInformativeText(const std::string& text) override;
    void setAlertStyle(Style style) override;
    void setIcon(const std::shared_ptr<Image>& icon) override;
    void setDelegate(const std::weak_ptr<Object>& delegate) override { m_delegate = delegate; }
    void beginSheetModalForWindow(const std::shared_ptr<Window>& window, const std::weak_ptr<Object>& modalDelegate,
        EndCallback onEnd, void* contextInfo) override;
    std::shared_ptr<Window> window() override;

    // Closes the dialog for good; an unanswered sheet first ends with StoppedReturn.
    void endSheet();

    GtkWidget* dialog() const { return m_dialog; }
    // The dialog's buttons in the order added.
    const std::vector<GtkWidget*>& buttons() const { return m_buttons; }
    bool isShown() const { return m_shown; }

private:
    static void onResponse(GtkDialog*, gint response, gpointer self);
    void end(std::int64_t returnCode);

    GtkWidget* m_dialog;
    std::vector<GtkWidget*> m_buttons;  // owned by the dialog
    std::weak_ptr<Object> m_delegate;
    Style m_style = WarningAlertStyle;
    std::shared_ptr<AlertWindowGtk> m_window;
    EndCallback m_onEnd;
    void* m_contextInfo = nullptr;
    bool m_shown = false;
    bool m_closed = false;
    std::shared_ptr<Alert> m_keepAlive;
};

}  // namespace platform::linux_backend
