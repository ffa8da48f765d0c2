#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <platform/Alert.h>

#include "Journal.h"

namespace platform::fake {

class FakeWindow;

// Journals each call as "alert <operation> <argument>"; beginning the sheet journals
// "alert beginSheetModalForWindow <window|(no window) as dialog> modalDelegate <class|(none)>".
// The sheet stays shown until the test answers it.
class FakeAlert : public Alert {
public:
    explicit FakeAlert(Journal& journal) : m_journal(journal) {}

    void addButtonWithTitle(const std::string& title) override;
    void setMessageText(const std::string& text) override;
    void setInformativeText(const std::string& text) override;
    void setAlertStyle(Style style) override;
    void setIcon(const std::shared_ptr<Image>& icon) override;
    void setDelegate(const std::weak_ptr<Object>& delegate) override;
    void beginSheetModalForWindow(const std::shared_ptr<Window>& window, const std::weak_ptr<Object>& modalDelegate,
        EndCallback onEnd, void* contextInfo) override;
    // The alert's own panel, made when the sheet begins.
    std::shared_ptr<Window> window() override;

    // Ends the shown sheet with that return code, as a click on a button does. False (and
    // nothing happens) when the sheet is not shown.
    bool answer(std::int64_t returnCode);
    // The return code of the button with that title: 1000 for the first one added, and so on.
    std::int64_t returnCodeForButton(const std::string& title) const;

    bool isShown() const { return m_shown; }
    const std::vector<std::string>& buttonTitles() const { return m_buttons; }
    const std::shared_ptr<Image>& icon() const { return m_icon; }
    std::shared_ptr<Object> delegate() const { return m_delegate.lock(); }
    // The window the sheet was begun for; empty when it was shown as a dialog.
    const std::shared_ptr<Window>& sheetParent() const { return m_parent; }

private:
    Journal& m_journal;
    std::vector<std::string> m_buttons;
    std::shared_ptr<Image> m_icon;
    std::weak_ptr<Object> m_delegate;
    std::shared_ptr<Window> m_parent;
    std::shared_ptr<FakeWindow> m_panel;
    EndCallback m_onEnd;
    void* m_contextInfo = nullptr;
    bool m_shown = false;
    std::shared_ptr<Alert> m_keepAlive;
};

}  // namespace platform::fake
