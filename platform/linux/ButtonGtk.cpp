/*
 * Wraps a GTK button that takes its label and tag from a property dictionary and passes each
 * clicked signal on to performClick().
 */
#include "ButtonGtk.h"

namespace platform::linux_backend {

ButtonGtk::ButtonGtk(const PlistDict& properties)
    : m_widget(GTK_WIDGET(g_object_ref_sink(gtk_button_new())))
{
    // A missing key or a value of another type is skipped without an error.
    if (auto it = properties.find("title"); it != properties.end() && it->second.string())
        gtk_button_set_label(GTK_BUTTON(m_widget), it->second.string()->c_str());
    if (auto it = properties.find("tag"); it != properties.end() && it->second.integer())
        setTag(*it->second.integer());
    g_signal_connect(m_widget, "clicked", G_CALLBACK(onClicked), this);
}

ButtonGtk::~ButtonGtk()
{
    // A container may keep the widget alive longer than this object, so the handler must go first.
    g_signal_handlers_disconnect_by_data(m_widget, this);
    g_object_unref(m_widget);
}

void ButtonGtk::setEnabled(bool enabled)
{
    Button::setEnabled(enabled);
    gtk_widget_set_sensitive(m_widget, enabled);
}

void ButtonGtk::onClicked(GtkButton*, gpointer self)
{
    static_cast<ButtonGtk*>(self)->performClick();
}

}  // namespace platform::linux_backend
