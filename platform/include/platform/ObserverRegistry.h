#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <platform/NotificationCenter.h>

namespace platform {

// The registrations of a notification centre and their delivery, the same for every backend;
// a centre adds only where and when it delivers. Not thread-safe: one thread uses it.
class ObserverRegistry {
public:
    // Adds one registration (nothing without an observer or a selector).
    void add(const std::shared_ptr<Object>& observer, NotificationCenter::Selector selector,
        const std::optional<std::string>& name, const std::shared_ptr<Object>& object);
    // Ends every registration of observer, and those whose observer is gone; how many ended.
    std::size_t remove(const Object& observer);

    // Delivers to every matching registration that is still in force when its turn comes and
    // whose observer is alive, in the order of registration, so an observer that removes
    // itself while being called receives nothing more.
    void post(const Notification& notification);

    // The registrations of observer now in force.
    std::size_t count(const Object& observer) const;
    // True while a registration with a live observer would receive notifications of that name.
    bool hasObserversFor(const std::string& name) const;

private:
    struct Registration {
        std::uint64_t id;
        const Object* identity;
        std::weak_ptr<Object> observer;
        NotificationCenter::Selector selector;
        std::optional<std::string> name;
        const Object* object;
    };

    std::vector<Registration> m_registrations;
    std::uint64_t m_nextId = 1;
};

}  // namespace platform
