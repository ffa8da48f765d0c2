#pragma once

#include <memory>
#include <string>

#include <platform/Object.h>
#include <platform/View.h>

namespace platform {

// A top-level window. The window keeps its content view alive.
class Window : public Object {
public:
    std::string className() const override { return "NSWindow"; }
    virtual void setContentView(const std::shared_ptr<View>& view) = 0;
    virtual std::shared_ptr<View> contentView() const = 0;
    // Shows the window in front of the others.
    virtual void makeKeyAndOrderFront() = 0;
};

}  // namespace platform
