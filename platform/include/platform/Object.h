#pragma once

#include <memory>
#include <string>

namespace platform {

// Base of every object an interface definition can create or connect.
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;

    // Sent by the interface loader once every object of a definition exists and its outlets
    // are connected. The default does nothing.
    virtual void awakeFromNib() {}

    // The name under which the class is registered with the class registry; platform objects
    // answer their platform class name ("NSButton", "WebView", ...).
    virtual std::string className() const = 0;
};

}  // namespace platform
