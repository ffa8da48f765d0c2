#include "ViewGtk.h"

namespace platform::linux_backend {

ViewGtk::ViewGtk()
    : m_widget(GTK_WIDGET(g_object_ref_sink(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0))))
{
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
    gtk_box_pack_start(GTK_BOX(m_widget), native->gtkWidget(), TRUE, TRUE, 0);
    m_subviews.push_back(view);
}

}  // namespace platform::linux_backend
