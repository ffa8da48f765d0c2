#include "FakeNotificationCenter.h"

#include <algorithm>

namespace platform::fake {

void FakeNotificationCenter::addObserver(const std::shared_ptr<Object>& observer, Selector selector,
    const std::optional<std::string>& name, const std::shared_ptr<Object>& object)
{
    m_journal.record("addObserver " + (observer ? observer->className() : std::string("(no observer)")) + " "
        + name.value_or("(any name)") + " " + (object ? object->className() : std::string("(no object)")));
    if (!observer || !selector)
        return;
    m_registrations.push_back({m_nextId++, observer.get(), observer, std::move(selector), name, object.get()});
}

void FakeNotificationCenter::removeObserver(const Object& observer)
{
    m_journal.record("removeObserver " + observer.className());
    std::erase_if(m_registrations, [&](const Registration& r) { return r.identity == &observer; });
}

void FakeNotificationCenter::postNotification(const Notification& notification)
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

std::size_t FakeNotificationCenter::registrationCount(const Object& observer) const
{
    return static_cast<std::size_t>(
        std::count_if(m_registrations.begin(), m_registrations.end(), [&](const Registration& r) { return r.identity == &observer; }));
}

}  // namespace platform::fake
