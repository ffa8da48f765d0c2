#include "AlertGtk.h"

#include "AlertWindowGtk.h"
#include "ImageGdk.h"
#include "WindowGtk.h"

namespace platform::linux_backend {

namespace {

GtkMessageType messageTypeFor(Alert::Style style)
{
    switch (style) {
    case Alert::InformationalAlertStyle:
        return GTK_MESSAGE_INFO;
    case Alert::CriticalAlertStyle:
        return GTK_MESSAGE_ERROR;
    case Alert::WarningAlertStyle:
        break;
    }
    return GTK_MESSAGE_WARNING;
}

}  // namespace

// Sinking gives the alert a reference of its own, so m_dialog stays a valid pointer even after
// gtk_widget_destroy, until the destructor drops it.
AlertGtk::AlertGtk()
    : m_dialog(GTK_WIDGET(g_object_ref_sink(
          gtk_message_dialog_new(nullptr, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s", ""))))
{
    gtk_window_set_title(GTK_WINDOW(m_dialog), "");
    g_signal_connect(m_dialog, "response", G_CALLBACK(onResponse), this);
}

AlertGtk::~AlertGtk()
{
    // Handlers go first, so that destroying the dialog cannot call back into a half-destroyed
    // alert.
    g_signal_handlers_disconnect_by_data(m_dialog, this);
    if (!m_closed)
        gtk_widget_destroy(m_dialog);
    g_object_unref(m_dialog);
}

void AlertGtk::addButtonWithTitle(const std::string& title)
{
    // Codes count up from 1000, so the third button gets 1000 + 2 = 1002.
    const auto code = static_cast<gint>(AlertFirstButtonReturn + static_cast<std::int64_t>(m_buttons.size()));
    GtkWidget* button = gtk_dialog_add_button(GTK_DIALOG(m_dialog), title.c_str(), code);
    // GTK lines buttons up left to right; the platform's run right to left.
    gtk_box_reorder_child(GTK_BOX(gtk_widget_get_parent(button)), button, 0);
    if (m_buttons.empty())
        gtk_dialog_set_default_response(GTK_DIALOG(m_dialog), code);
    m_buttons.push_back(button);
}

void AlertGtk::setMessageText(const std::string& text)
{
    g_object_set(m_dialog, "text", text.c_str(), nullptr);
}

void AlertGtk::setInformativeText(const std::string& text)
{
    g_object_set(m_dialog, "secondary-text", text.c_str(), nullptr);
}

void AlertGtk::setAlertStyle(Style style)
{
    m_style = style;
    g_object_set(m_dialog, "message-type", messageTypeFor(style), nullptr);
}

void AlertGtk::setIcon(const std::shared_ptr<Image>& icon)
{
    auto* image = dynamic_cast<ImageGdk*>(icon.get());
    if (!image) {
        g_object_set(m_dialog, "image", nullptr, nullptr);
        return;
    }
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(image->pixbuf(), 64, 64, GDK_INTERP_BILINEAR);
    GtkWidget* widget = gtk_image_new_from_pixbuf(scaled);
    g_object_unref(scaled);
    gtk_widget_show(widget);
    g_object_set(m_dialog, "image", widget, nullptr);
    // GTK turns a dialog with an image of its own into one of type "other": it stays what
    // its style says (a warning stays a warning to the user and to assistive technologies).
    g_object_set(m_dialog, "message-type", messageTypeFor(m_style), nullptr);
}

void AlertGtk::beginSheetModalForWindow(
    const std::shared_ptr<Window>& window, const std::weak_ptr<Object>&, EndCallback onEnd, void* contextInfo)
{
    // A call while the sheet is up, or after endSheet, is ignored and its callback is not kept.
    if (m_shown || m_closed)
        return;
    // With no button the user could only close the dialog; give it the platform's "OK".
    if (m_buttons.empty())
        addButtonWithTitle("OK");
    auto* parent = dynamic_cast<WindowGtk*>(window.get());
    gtk_window_set_transient_for(GTK_WINDOW(m_dialog), parent ? parent->gtkWindow() : nullptr);
    gtk_window_set_modal(GTK_WINDOW(m_dialog), parent != nullptr);
    m_onEnd = std::move(onEnd);
    m_contextInfo = contextInfo;
    m_shown = true;
    // The alert owns itself while shown, so the caller may drop its reference; end breaks the
    // cycle.
    m_keepAlive = shared_from_this();
    gtk_window_present(GTK_WINDOW(m_dialog));
}

std::shared_ptr<Window> AlertGtk::window()
{
    if (!m_window)
        m_window = std::make_shared<AlertWindowGtk>(std::static_pointer_cast<AlertGtk>(shared_from_this()));
    return m_window;
}

void AlertGtk::onResponse(GtkDialog*, gint response, gpointer self)
{
    auto* alert = static_cast<AlertGtk*>(self);
    // GTK's own codes are negative: closing the dialog gives -4, which becomes 1000 here.
    alert->end(response >= AlertFirstButtonReturn ? response : AlertFirstButtonReturn);
}

void AlertGtk::end(std::int64_t returnCode)
{
    if (!m_shown)
        return;
    // Cleared before the callback runs, so an endSheet made from within it does not answer twice.
    m_shown = false;
    gtk_widget_hide(m_dialog);
    // The callback may drop the last outside reference; this one lasts until it returns.
    auto keepAlive = std::move(m_keepAlive);
    auto onEnd = std::move(m_onEnd);
    if (onEnd)
        onEnd(*this, returnCode, m_contextInfo);
}

void AlertGtk::endSheet()
{
    if (m_closed)
        return;
    // After a button answer m_shown is already false, so this does nothing and only the destroy
    // remains.
    end(StoppedReturn);
    m_closed = true;
    gtk_widget_destroy(m_dialog);
}

}  // namespace platform::linux_backend
