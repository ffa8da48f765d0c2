#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <platform/Notification.h>
#include <platform/Object.h>

namespace platform {

// Delivers posted notifications to registered observers, on the main thread.
// The centre does not keep observers alive; a gone observer receives nothing.
class NotificationCenter {
public:
    // The member function to call, given the observer it was registered with.
    using Selector = std::function<void(Object& observer, const Notification& notification)>;

    virtual ~NotificationCenter() = default;

    // Adds one registration: notifications of that name (any name when absent) and that
    // object (any object when empty) go to selector on observer. Registering twice delivers twice.
    virtual void addObserver(const std::shared_ptr<Object>& observer, Selector selector,
        const std::optional<std::string>& name, const std::shared_ptr<Object>& object) = 0;
    // Ends every registration of observer with this centre.
    virtual void removeObserver(const Object& observer) = 0;
};

}  // namespace platform
