#include "TextFieldGtk.h"

namespace platform::linux_backend {

TextFieldGtk::TextFieldGtk(const PlistDict& properties)
    : m_widget(GTK_WIDGET(g_object_ref_sink(gtk_label_new(nullptr))))
{
    gtk_label_set_line_wrap(GTK_LABEL(m_widget), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(m_widget), 100);
    gtk_label_set_xalign(GTK_LABEL(m_widget), 0);
    gtk_style_context_add_class(gtk_widget_get_style_context(m_widget), GTK_STYLE_CLASS_DIM_LABEL);
    // A caption belongs to the control above it: a little more room below sets it off from
    // the next one.
    gtk_widget_set_margin_bottom(m_widget, 6);
    if (auto it = properties.find("stringValue"); it != properties.end() && it->second.string())
        setStringValue(*it->second.string());
}

TextFieldGtk::~TextFieldGtk()
{
    g_object_unref(m_widget);
}

void TextFieldGtk::setStringValue(const std::string& text)
{
    TextField::setStringValue(text);
    gtk_label_set_text(GTK_LABEL(m_widget), text.c_str());
}

}  // namespace platform::linux_backend
