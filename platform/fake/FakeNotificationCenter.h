#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <platform/NotificationCenter.h>
#include <platform/ObserverRegistry.h>

#include "Journal.h"

namespace platform::fake {

// Delivers at once on the posting thread, which tests treat as the main thread.
// Journals "addObserver <observer class> <name|(any name)> <object class|(no object)>" and
// "removeObserver <observer class>".
class FakeNotificationCenter : public NotificationCenter {
public:
    explicit FakeNotificationCenter(Journal& journal) : m_journal(journal) {}

    void addObserver(const std::shared_ptr<Object>& observer, Selector selector,
        const std::optional<std::string>& name, const std::shared_ptr<Object>& object) override;
    void removeObserver(const Object& observer) override;

    // Delivers to every matching registration that is still in force when its turn comes, so
    // an observer that removes itself while being called receives nothing more.
    void postNotification(const Notification& notification);

    // The registrations of observer now in force.
    std::size_t registrationCount(const Object& observer) const;

private:
    Journal& m_journal;
    ObserverRegistry m_registrations;
};

}  // namespace platform::fake
