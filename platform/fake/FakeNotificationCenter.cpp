/*
 * Journals the adding and removing of observers and leaves matching and delivery to one
 * ObserverRegistry, which all the methods share. Posting adds no journal line of its own here.
 */
#include "FakeNotificationCenter.h"

namespace platform::fake {

void FakeNotificationCenter::addObserver(const std::shared_ptr<Object>& observer, Selector selector,
    const std::optional<std::string>& name, const std::shared_ptr<Object>& object)
{
    // The placeholders appear in the journal alone; the registry gets the absent name or object as
    // it came.
    m_journal.record("addObserver " + (observer ? observer->className() : std::string("(no observer)")) + " "
        + name.value_or("(any name)") + " " + (object ? object->className() : std::string("(no object)")));
    m_registrations.add(observer, std::move(selector), name, object);
}

void FakeNotificationCenter::removeObserver(const Object& observer)
{
    m_journal.record("removeObserver " + observer.className());
    m_registrations.remove(observer);
}

void FakeNotificationCenter::postNotification(const Notification& notification)
{
    m_registrations.post(notification);
}

std::size_t FakeNotificationCenter::registrationCount(const Object& observer) const
{
    return m_registrations.count(observer);
}

}  // namespace platform::fake
