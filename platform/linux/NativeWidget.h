#pragma once

#include <gtk/gtk.h>

namespace platform::linux_backend {

// A platform view that is backed by a GTK widget, so a window or a parent view can hold it.
class NativeWidget {
public:
    virtual ~NativeWidget() = default;
    // Owned by the view; valid as long as the view lives.
    virtual GtkWidget* gtkWidget() = 0;
};

}  // namespace platform::linux_backend
