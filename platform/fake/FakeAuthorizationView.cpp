/*
 * Simulates an authorization view whose lock state changes through userUnlocks and userLocks.
 * deauthorize goes through userLocks as well, so the delegate has its report before the call
 * returns.
 */
#include "FakeAuthorizationView.h"

namespace platform::fake {

void FakeAuthorizationView::setString(const char* rightName)
{
    // Building a std::string from a null pointer is undefined, so null becomes empty.
    m_rightName = rightName ? rightName : "";
    m_journal.record("setString " + m_rightName);
}

void FakeAuthorizationView::setFlags(std::uint32_t flags)
{
    m_flags = flags;
    m_journal.record("setFlags " + std::to_string(flags));
}

void FakeAuthorizationView::setDelegate(std::weak_ptr<AuthorizationViewDelegate> delegate)
{
    m_delegate = std::move(delegate);
    // A delegate that is not an Object is journaled as "(none)" but still receives reports.
    auto object = std::dynamic_pointer_cast<Object>(m_delegate.lock());
    m_journal.record("setDelegate " + (object ? object->className() : std::string("(none)")));
}

bool FakeAuthorizationView::deauthorize(const std::shared_ptr<Object>& sender)
{
    m_journal.record("deauthorize " + (sender ? sender->className() : std::string("(no sender)")));
    userLocks();
    return true;
}

void FakeAuthorizationView::userUnlocks()
{
    // Set first, so a delegate that asks isLocked() sees the new state.
    m_locked = false;
    if (auto receiver = m_delegate.lock())
        receiver->authorizationViewDidAuthorize(*this);
}

void FakeAuthorizationView::userLocks()
{
    m_locked = true;
    if (auto receiver = m_delegate.lock())
        receiver->authorizationViewDidDeauthorize(*this);
}

}  // namespace platform::fake
