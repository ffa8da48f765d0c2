/*
 * Forwards registrations and posts to the registry and, when a handler is set, tells it that the
 * registrations have changed. An observer or selector that is missing is ignored without a call to
 * the handler.
 */
#include "NotificationCenterLinux.h"

namespace platform::linux_backend {

void NotificationCenterLinux::addObserver(const std::shared_ptr<Object>& observer, Selector selector,
    const std::optional<std::string>& name, const std::shared_ptr<Object>& object)
{
    if (!observer || !selector)
        return;
    m_registrations.add(observer, std::move(selector), name, object);
    if (m_registrationsChanged)
        m_registrationsChanged();
}

void NotificationCenterLinux::removeObserver(const Object& observer)
{
    // remove stands first so that it runs even when no handler is set.
    if (m_registrations.remove(observer) && m_registrationsChanged)
        m_registrationsChanged();
}

void NotificationCenterLinux::postNotification(const Notification& notification)
{
    m_registrations.post(notification);
}

bool NotificationCenterLinux::hasObserversFor(const std::string& name) const
{
    return m_registrations.hasObserversFor(name);
}

}  // namespace platform::linux_backend
