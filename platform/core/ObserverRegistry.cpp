/*
 * Delivers notifications to registered observers in order of registration. The registry holds
 * observers weakly, so registering does not keep one alive, and a separate raw pointer serves to
 * compare identities. Registrations of vanished observers stay in the list, skipped, until the
 * next remove.
 */
#include <platform/ObserverRegistry.h>

#include <algorithm>

namespace platform {

void ObserverRegistry::add(const std::shared_ptr<Object>& observer, NotificationCenter::Selector selector,
    const std::optional<std::string>& name, const std::shared_ptr<Object>& object)
{
    // Without an observer or a selector there is nothing to call. Duplicates are not checked:
    // adding the same observer twice delivers twice.
    if (!observer || !selector)
        return;
    m_registrations.push_back({m_nextId++, observer.get(), observer, std::move(selector), name, object.get()});
}

// The returned number includes the expired registrations swept out along the way, not just those
// of this observer.
std::size_t ObserverRegistry::remove(const Object& observer)
{
    // Gone observers go too: their registrations can never deliver again.
    return std::erase_if(m_registrations,
        [&](const Registration& r) { return r.identity == &observer || r.observer.expired(); });
}

void ObserverRegistry::post(const Notification& notification)
{
    // Collects ids first because a selector may add or remove registrations, which would
    // invalidate iterators. One added during the post is not called for it, and one removed before
    // its turn is not found and is skipped.
    std::vector<std::uint64_t> due;
    for (const Registration& r : m_registrations) {
        if ((!r.name || *r.name == notification.name) && (!r.object || r.object == notification.object.get()))
            due.push_back(r.id);
    }
    for (std::uint64_t id : due) {
        auto it = std::find_if(m_registrations.begin(), m_registrations.end(), [&](const Registration& r) { return r.id == id; });
        if (it == m_registrations.end())
            continue;
        // The locked pointer keeps the observer alive until its selector returns.
        auto observer = it->observer.lock();
        if (!observer)
            continue;
        NotificationCenter::Selector selector = it->selector;  // the call may change the registrations
        selector(*observer, notification);
    }
}

std::size_t ObserverRegistry::count(const Object& observer) const
{
    return static_cast<std::size_t>(std::count_if(m_registrations.begin(), m_registrations.end(),
        [&](const Registration& r) { return r.identity == &observer && !r.observer.expired(); }));
}

// Looks at the name only; a registration limited to one object counts even if a given post would
// not match it.
bool ObserverRegistry::hasObserversFor(const std::string& name) const
{
    return std::any_of(m_registrations.begin(), m_registrations.end(),
        [&](const Registration& r) { return (!r.name || *r.name == name) && !r.observer.expired(); });
}

}  // namespace platform
