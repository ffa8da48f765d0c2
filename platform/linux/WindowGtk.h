#pragma once

#include <functional>
#include <memory>

#include <gtk/gtk.h>

#include <platform/PropertyList.h>
#include <platform/Window.h>

namespace platform::linux_backend {

// A top-level GTK window. Properties: title (string), width and height (integers).
class WindowGtk : public Window {
public:
    // onClosed runs once when the user closes the window after it was shown. A close asked for
    // during a synchronous wait (SynchronousWaitGLib) takes effect once the wait has ended.
    WindowGtk(const PlistDict& properties, std::function<void()> onClosed);
    ~WindowGtk() override;

    void setContentView(const std::shared_ptr<View>& view) override;
    std::shared_ptr<View> contentView() const override { return m_contentView; }
    void makeKeyAndOrderFront() override;

    bool isOpen() const { return m_shown && !m_closed; }
    bool isActive() const;
    // Owned by the window; for dialogs that belong to it.
    GtkWindow* gtkWindow() const { return GTK_WINDOW(m_window); }

private:
    static gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer self);
    static void onDestroy(GtkWidget*, gpointer self);

    GtkWidget* m_window;
    std::shared_ptr<View> m_contentView;
    std::function<void()> m_onClosed;
    bool m_shown = false;
    bool m_closed = false;
};

}  // namespace platform::linux_backend
