#pragma once

#include <memory>
#include <vector>

#include <platform/View.h>

#include "NativeWidget.h"

namespace platform::linux_backend {

// A plain view: a GTK box that stacks its subviews.
class ViewGtk : public View, public NativeWidget {
public:
    ViewGtk();
    ~ViewGtk() override;
    void addSubview(const std::shared_ptr<View>& view) override;
    GtkWidget* gtkWidget() override { return m_widget; }

private:
    GtkWidget* m_widget;
    std::vector<std::shared_ptr<View>> m_subviews;
};

}  // namespace platform::linux_backend
