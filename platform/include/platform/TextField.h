#pragma once

#include <memory>
#include <string>

#include <platform/View.h>

namespace platform {

// A line of text that the user reads: a caption, not an input.
class TextField : public View {
public:
    std::string className() const override { return "NSTextField"; }
    void addSubview(const std::shared_ptr<View>&) override {}

    const std::string& stringValue() const { return m_stringValue; }
    // Backends override to update the widget; they call the base to keep the text.
    virtual void setStringValue(const std::string& text) { m_stringValue = text; }

private:
    std::string m_stringValue;
};

}  // namespace platform
