#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <platform/NotificationCenter.h>
#include <platform/ObserverRegistry.h>

namespace platform::linux_backend {

// The workspace's own centre. It is used on the main thread only (the GLib default main
// context), where the workspace posts from its sources; delivery happens within the post.
class NotificationCenterLinux : public NotificationCenter {
public:
    void addObserver(const std::shared_ptr<Object>& observer, Selector selector,
        const std::optional<std::string>& name, const std::shared_ptr<Object>& object) override;
    void removeObserver(const Object& observer) override;

    // Delivers to every matching registration that is still in force when its turn comes and
    // whose observer is still alive, in the order of registration.
    void postNotification(const Notification& notification);

    // True while a registration with a live observer would receive notifications of that name.
    bool hasObserversFor(const std::string& name) const;
    // Called after every change of the registrations.
    void setRegistrationsChanged(std::function<void()> handler) { m_registrationsChanged = std::move(handler); }

private:
    ObserverRegistry m_registrations;
    std::function<void()> m_registrationsChanged;
};

}  // namespace platform::linux_backend
