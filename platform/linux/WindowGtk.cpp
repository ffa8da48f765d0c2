/*
 * Builds a GTK top-level window from a property dictionary and follows it until it closes. A close
 * request passes through onDeleteEvent, which lets it through or postpones it, then onDestroy
 * records the end and tells the owner. The class keeps its own reference, so m_window stays a
 * valid pointer after GTK has destroyed the widget.
 */
#include "WindowGtk.h"

#include "NativeWidget.h"
#include "SynchronousWaitGLib.h"

namespace platform::linux_backend {

namespace {

// A missing, non-integer, zero or negative value gives the fallback: a width of 0 becomes 900.
int dimension(const PlistDict& properties, const char* key, int fallback)
{
    auto it = properties.find(key);
    if (it == properties.end() || !it->second.integer() || *it->second.integer() <= 0)
        return fallback;
    return static_cast<int>(*it->second.integer());
}

}  // namespace

WindowGtk::WindowGtk(const PlistDict& properties, std::function<void()> onClosed)
    : m_window(GTK_WIDGET(g_object_ref_sink(gtk_window_new(GTK_WINDOW_TOPLEVEL))))
    , m_onClosed(std::move(onClosed))
{
    std::string title = "Corvella";
    if (auto it = properties.find("title"); it != properties.end() && it->second.string())
        title = *it->second.string();
    gtk_window_set_title(GTK_WINDOW(m_window), title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(m_window), dimension(properties, "width", 900), dimension(properties, "height", 640));
    g_signal_connect(m_window, "delete-event", G_CALLBACK(onDeleteEvent), this);
    g_signal_connect(m_window, "destroy", G_CALLBACK(onDestroy), this);
}

WindowGtk::~WindowGtk()
{
    // Disconnected before the destroy below, so a window dropped by the program does not call
    // m_onClosed.
    g_signal_handlers_disconnect_by_data(m_window, this);
    if (!m_closed)
        gtk_widget_destroy(m_window);
    g_object_unref(m_window);
}

gboolean WindowGtk::onDeleteEvent(GtkWidget*, GdkEvent*, gpointer self)
{
    if (!SynchronousWaitGLib::inProgress())
        return FALSE;  // GTK closes the window
    // Closed once the wait (a script call's, say) has ended, unless the program has by then.
    std::weak_ptr<Object> weakWindow = static_cast<WindowGtk*>(self)->weak_from_this();
    SynchronousWaitGLib::runWhenNone([weakWindow] {
        if (auto window = std::static_pointer_cast<WindowGtk>(weakWindow.lock()); window && !window->m_closed)
            gtk_widget_destroy(window->m_window);
    });
    return TRUE;
}

void WindowGtk::onDestroy(GtkWidget*, gpointer self)
{
    auto* window = static_cast<WindowGtk*>(self);
    // Read before m_closed is set, since isOpen depends on it. A window never shown ends without
    // the callback.
    const bool wasOpen = window->isOpen();
    window->m_closed = true;
    if (wasOpen && window->m_onClosed)
        window->m_onClosed();
}

void WindowGtk::setContentView(const std::shared_ptr<View>& view)
{
    // The window holds one child. The old one leaves before m_contentView lets go of the view it
    // came from.
    if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(m_window)))
        gtk_container_remove(GTK_CONTAINER(m_window), child);
    m_contentView = view;
    if (auto* native = dynamic_cast<NativeWidget*>(view.get()))
        gtk_container_add(GTK_CONTAINER(m_window), native->gtkWidget());
}

void WindowGtk::makeKeyAndOrderFront()
{
    if (m_closed)
        return;
    gtk_widget_show_all(m_window);
    gtk_window_present(GTK_WINDOW(m_window));
    m_shown = true;
}

bool WindowGtk::isActive() const
{
    return isOpen() && gtk_window_is_active(GTK_WINDOW(m_window));
}

}  // namespace platform::linux_backend
