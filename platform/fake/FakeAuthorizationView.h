#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <platform/AuthorizationView.h>

#include "Journal.h"

namespace platform::fake {

// Journals "setString <right>", "setFlags <n>", "setDelegate <class|(none)>" and
// "deauthorize <sender class|(no sender)>". deauthorize() locks and reports at once; the
// test unlocks or locks it as the user would.
class FakeAuthorizationView : public AuthorizationView {
public:
    explicit FakeAuthorizationView(Journal& journal) : m_journal(journal) {}

    void setString(const char* rightName) override;
    void setFlags(std::uint32_t flags) override;
    void setDelegate(std::weak_ptr<AuthorizationViewDelegate> delegate) override;
    bool deauthorize(const std::shared_ptr<Object>& sender) override;

    // The user unlocks or locks the view: the delegate gets the matching report.
    void userUnlocks();
    void userLocks();

    const std::string& rightName() const { return m_rightName; }
    std::uint32_t flags() const { return m_flags; }
    bool isLocked() const { return m_locked; }

private:
    Journal& m_journal;
    std::string m_rightName;
    std::uint32_t m_flags = 0;
    std::weak_ptr<AuthorizationViewDelegate> m_delegate;
    bool m_locked = true;
};

}  // namespace platform::fake
