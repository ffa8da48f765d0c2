#pragma once

#include <memory>

#include <platform/Object.h>

namespace platform {

// A rectangle of a window's content that can hold other views.
class View : public Object {
public:
    std::string className() const override { return "NSView"; }
    // Adds view as the last child; the parent keeps it alive.
    virtual void addSubview(const std::shared_ptr<View>& view) = 0;
};

}  // namespace platform
