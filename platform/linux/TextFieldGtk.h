#pragma once

#include <platform/PropertyList.h>
#include <platform/TextField.h>

#include "NativeWidget.h"

namespace platform::linux_backend {

// A caption of an interface definition, as a GtkLabel that wraps at the pane's width and reads
// as secondary text. Properties: stringValue (string).
class TextFieldGtk : public TextField, public NativeWidget {
public:
    explicit TextFieldGtk(const PlistDict& properties);
    ~TextFieldGtk() override;

    void setStringValue(const std::string& text) override;
    GtkWidget* gtkWidget() override { return m_widget; }

private:
    GtkWidget* m_widget;
};

}  // namespace platform::linux_backend
