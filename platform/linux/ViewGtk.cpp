#include "ViewGtk.h"

namespace platform::linux_backend {

ViewGtk::ViewGtk()
    : m_widget(GTK_WIDGET(g_object_ref_sink(gtk_box_new(GTK_ORIENTATION_VERTICAL, 12))))
{
    gtk_container_set_border_width(GTK_CONTAINER(m_widget), 18);
}

ViewGtk::~ViewGtk()
{
    g_object_unref(m_widget);
}

void ViewGtk::addSubview(const std::shared_ptr<View>& view)
{
    auto* native = dynamic_cast<NativeWidget*>(view.get());
    if (!native)
        return;
    // Children keep their natural size, stacked from the top, as controls in a pane do.
    GtkWidget* child = native->gtkWidget();
    gtk_widget_set_halign(child, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(m_widget), child, FALSE, FALSE, 0);
    m_subviews.push_back(view);
}

}  // namespace platform::linux_backend
