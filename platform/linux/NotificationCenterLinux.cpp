#include "NotificationCenterLinux.h"

#include <algorithm>

namespace platform::linux_backend {

void NotificationCenterLinux::addObserver(const std::shared_ptr<Object>& observer, Selector selector,
    const std::optional<std::string>& name, const std::shared_ptr<Object>& object)
{
    if (!observer || !selector)
        return;
    m_registrations.push_back({m_nextId++, observer.get(), observer, std::move(selector), name, object.get()});
    if (m_registrationsChanged)
        m_registrationsChanged();
}

void NotificationCenterLinux::removeObserver(const Object& observer)
{
    // Gone observers go too: their registrations can never deliver again.
    const auto removed = std::erase_if(m_registrations,
        [&](const Registration& r) { return r.identity == &observer || r.observer.expired(); });
    if (removed && m_registrationsChanged)
        m_registrationsChanged();
}

void NotificationCenterLinux::postNotification(const Notification& notification)
{
    std::vector<std::uint64_t> due;
    for (const Registration& r : m_registrations) {
        if ((!r.name || *r.name == notification.name) && (!r.object || r.object == notification.object.get()))
            due.push_back(r.id);
    }
    for (std::uint64_t id : due) {
        auto it = std::find_if(m_registrations.begin(), m_registrations.end(), [&](const Registration& r) { return r.id == id; });
        if (it == m_registrations.end())
            continue;
        auto observer = it->observer.lock();
        if (!observer)
            continue;
        Selector selector = it->selector;  // the call may change the registrations
        selector(*observer, notification);
    }
}

bool NotificationCenterLinux::hasObserversFor(const std::string& name) const
{
    return std::any_of(m_registrations.begin(), m_registrations.end(),
        [&](const Registration& r) { return (!r.name || *r.name == name) && !r.observer.expired(); });
}

}  // namespace platform::linux_backend
