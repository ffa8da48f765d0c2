/*
 * Checks who hears a posted notification: registrations match by name and sender, are served in
 * the order they were made, and end by removal or with the observer's life. The fixture appends
 * each delivery to m_calls as label and notification name, so a test can compare the whole
 * sequence at once. The center does not keep its observers alive, and it reports changes of its
 * registrations through a callback.
 */
#include <gtest/gtest.h>

#include "linux/NotificationCenterLinux.h"

using platform::Notification;
using platform::Object;
using platform::linux_backend::NotificationCenterLinux;

namespace {

class Observer : public Object {
public:
    explicit Observer(std::string name) : label(std::move(name)) {}
    std::string className() const override { return "Observer"; }
    std::string label;
};

class NotificationCenterLinuxTest : public testing::Test {
protected:
    // Registers observer for name (any when absent) and object; each delivery appends
    // "<label> <notification name>" to m_calls, then runs then.
    void observe(const std::shared_ptr<Observer>& observer, std::optional<std::string> name,
        const std::shared_ptr<Object>& object = nullptr, std::function<void()> then = nullptr)
    {
        m_center.addObserver(observer,
            [this, then](Object& target, const Notification& notification) {
                // observe accepts only Observer objects, so the cast holds. The entry is written
                // before then runs, so a delivery that removes its own registration is still
                // recorded.
                m_calls.push_back(static_cast<Observer&>(target).label + " " + notification.name);
                if (then)
                    then();
            },
            name, object);
    }

    void post(const std::string& name, const std::shared_ptr<Object>& object = nullptr)
    {
        m_center.postNotification(Notification {name, object, std::nullopt});
    }

    NotificationCenterLinux m_center;
    std::vector<std::string> m_calls;
};

TEST_F(NotificationCenterLinuxTest, DeliversByNameAndObjectInRegistrationOrder)
{
    auto a = std::make_shared<Observer>("a");
    auto b = std::make_shared<Observer>("b");
    auto sender = std::make_shared<Observer>("sender");
    observe(a, "Ended");
    observe(b, std::nullopt);
    observe(a, "Ended", sender);
    observe(b, "Other");

    post("Ended");
    post("Ended", sender);
    post("Other", sender);

    // The first post reaches a's open registration and b's nameless one. The second adds a's
    // registration bound to sender, so a hears it twice: registrations of one observer are not
    // merged. The third reaches b twice, by the nameless registration and by "Other". That makes 2
    // + 3 + 2 entries.
    EXPECT_EQ(m_calls, (std::vector<std::string> {"a Ended", "b Ended", "a Ended", "b Ended", "a Ended", "b Other", "b Other"}));
}

TEST_F(NotificationCenterLinuxTest, RemoveObserverEndsEveryRegistrationOfThatObserverOnly)
{
    auto a = std::make_shared<Observer>("a");
    auto b = std::make_shared<Observer>("b");
    observe(a, "Ended");
    observe(a, std::nullopt);
    observe(b, "Ended");

    m_center.removeObserver(*a);
    post("Ended");

    EXPECT_EQ(m_calls, (std::vector<std::string> {"b Ended"}));
    EXPECT_TRUE(m_center.hasObserversFor("Ended"));
    m_center.removeObserver(*b);
    // With b gone nothing is left, which also shows that a's nameless registration went with its
    // named one, as it would have counted for "Ended".
    EXPECT_FALSE(m_center.hasObserversFor("Ended"));
}

TEST_F(NotificationCenterLinuxTest, RegistrationRemovedDuringDeliveryIsSkipped)
{
    auto a = std::make_shared<Observer>("a");
    auto b = std::make_shared<Observer>("b");
    // The first delivery removes both observers while two registrations for the same post are
    // still waiting. Those must be skipped, and the second post finds nobody, so one entry
    // remains.
    observe(a, "Ended", nullptr, [&] {
        m_center.removeObserver(*a);
        m_center.removeObserver(*b);
    });
    observe(a, "Ended");
    observe(b, "Ended");

    post("Ended");
    post("Ended");

    EXPECT_EQ(m_calls, (std::vector<std::string> {"a Ended"}));
}

TEST_F(NotificationCenterLinuxTest, GoneObserverReceivesNothingAndStopsCounting)
{
    auto gone = std::make_shared<Observer>("gone");
    auto kept = std::make_shared<Observer>("kept");
    observe(gone, "Ended");
    observe(kept, "Other");
    EXPECT_TRUE(m_center.hasObserversFor("Ended"));

    // This was the only owning reference, so the observer is destroyed here without removeObserver
    // having been called.
    gone.reset();
    post("Ended");
    post("Other");

    EXPECT_EQ(m_calls, (std::vector<std::string> {"kept Other"}));
    EXPECT_FALSE(m_center.hasObserversFor("Ended"));
}

TEST_F(NotificationCenterLinuxTest, ReportsEveryChangeOfTheRegistrations)
{
    int changes = 0;
    m_center.setRegistrationsChanged([&] { ++changes; });
    auto a = std::make_shared<Observer>("a");
    observe(a, "Ended");
    m_center.addObserver(nullptr, [](Object&, const Notification&) {}, "Ended", nullptr);  // ignored
    m_center.removeObserver(*a);
    m_center.removeObserver(*a);  // nothing left to end
    // One count for the registration and one for the first removal. The null observer and the
    // second removal change nothing and must not be reported.
    EXPECT_EQ(changes, 2);
}

}  // namespace
