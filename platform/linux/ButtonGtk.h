#pragma once

#include <platform/Button.h>
#include <platform/PropertyList.h>

#include "NativeWidget.h"

namespace platform::linux_backend {

// A push button of an interface definition. Properties: title (string), tag (integer).
// A click goes through Button::performClick, so a disabled button sends nothing.
class ButtonGtk : public Button, public NativeWidget {
public:
    explicit ButtonGtk(const PlistDict& properties);
    ~ButtonGtk() override;

    void setEnabled(bool enabled) override;
    GtkWidget* gtkWidget() override { return m_widget; }

private:
    static void onClicked(GtkButton*, gpointer self);

    GtkWidget* m_widget;
};

}  // namespace platform::linux_backend
