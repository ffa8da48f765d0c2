/*
 * Checks how the pane's three restore buttons follow the lock state that its authorization view
 * reports. The tests drive the pane directly or through the fake view, then compare the ordered
 * journal of recorded calls and the enabled state of the buttons. The buttons start out enabled,
 * so a locked pane exists only after mainViewDidLoad has run, and clearJournal then cuts the setup
 * calls out of the comparison.
 */
#include "PaneFixture.h"

#include "fake/FakeAuthorizationView.h"

namespace {

using Lines = std::vector<std::string>;

class AuthorizationLockTest : public PaneFixture {
protected:
    // Yields null when the pane holds no view or one of another type, which is why the first test
    // asserts on it before going on.
    std::shared_ptr<platform::fake::FakeAuthorizationView> authView()
    {
        return std::dynamic_pointer_cast<platform::fake::FakeAuthorizationView>(m_pane->preferencesAuthView());
    }
    // Flags come in index order 0, 1, 2, while the pane sets its buttons in the order 1, 0, 2 seen
    // in the journals.
    std::vector<bool> enabledFlags()
    {
        return {nibButton(0)->isEnabled(), nibButton(1)->isEnabled(), nibButton(2)->isEnabled()};
    }
};

TEST_F(AuthorizationLockTest, MainViewDidLoadSetsTheRightFlagsAndDelegateThenLocks)
{
    ASSERT_TRUE(authView());
    m_pane->mainViewDidLoad();

    // The lock report reaches the pane because the delegate is set before the view is locked.
    EXPECT_EQ(journal(), (Lines{
                             "setString com.orvandel.QKMac-PrefPane.Authorize",
                             "setFlags 3",
                             "setDelegate QK6MacPrefPane",
                             "deauthorize SFAuthorizationView",
                             "setEnabled 1 0",
                             "setEnabled 0 0",
                             "setEnabled 2 0",
                         }));
    EXPECT_EQ(enabledFlags(), (std::vector<bool>{false, false, false}));
}

TEST_F(AuthorizationLockTest, MainViewDidLoadWithoutAViewDoesNothing)
{
    m_pane->setPreferencesAuthView(nullptr);
    m_pane->mainViewDidLoad();
    EXPECT_EQ(journal(), Lines{});
    EXPECT_EQ(enabledFlags(), (std::vector<bool>{true, true, true}));
}

TEST_F(AuthorizationLockTest, AViewThatHasGoneReadsAsNone)
{
    // The pane does not keep its authorization view alive.
    auto view = std::make_shared<platform::fake::FakeAuthorizationView>(fake().journal());
    m_pane->setPreferencesAuthView(view);
    m_interfaceObjects.clear();
    // Drops the test's own reference. The pane's does not count as an owner, so the getter must
    // now give null rather than a dangling view.
    view.reset();
    EXPECT_EQ(m_pane->preferencesAuthView(), nullptr);

    m_pane->mainViewDidLoad();
    EXPECT_EQ(journal(), Lines{});
}

TEST_F(AuthorizationLockTest, ReportsSetTheButtonsRatherThanToggleThem)
{
    m_pane->mainViewDidLoad();
    clearJournal();

    authView()->userUnlocks();
    // The repeated unlock is what tells setting from toggling: a toggle would disable the buttons
    // again here.
    authView()->userUnlocks();
    EXPECT_EQ(enabledFlags(), (std::vector<bool>{true, true, true}));
    authView()->userLocks();
    EXPECT_EQ(enabledFlags(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(journal(), (Lines{
                             "setEnabled 1 1", "setEnabled 0 1", "setEnabled 2 1",
                             "setEnabled 1 1", "setEnabled 0 1", "setEnabled 2 1",
                             "setEnabled 1 0", "setEnabled 0 0", "setEnabled 2 0",
                         }));
}

TEST_F(AuthorizationLockTest, AMissingButtonIsSkipped)
{
    // Fetched before the outlet is cleared, so that the button's state can still be checked once
    // the pane no longer knows it.
    auto dataButton = nibButton(0);
    m_pane->setRestoreDataButton(nullptr);
    platform::fake::FakeAuthorizationView otherView(fake().journal());

    // Any view that has the pane as delegate is heard, not only the pane's own.
    m_pane->authorizationViewDidDeauthorize(otherView);
    EXPECT_EQ(journal(), (Lines{"setEnabled 1 0", "setEnabled 2 0"}));
    EXPECT_TRUE(dataButton->isEnabled());
}

TEST_F(AuthorizationLockTest, TheLockDoesNotHoldBackAPressOnceUnlocked)
{
    m_pane->mainViewDidLoad();
    authView()->userUnlocks();
    clearJournal();

    // A click reaches the pane through the definition's target and action.
    nibButton(1)->performClick();
    EXPECT_EQ(m_pane->restoreOption(), 1);
    // The lookup finds no running host, so no sheet is opened and no further call is recorded.
    EXPECT_EQ(journal(), (Lines{"runningApplicationsWithBundleIdentifier com.orvandel.Quillark -> 0"}));
}

TEST_F(AuthorizationLockTest, DestroyingAnIdlePaneLetsGoOfItsOutletsOnly)
{
    // A weak pointer, because a shared one would keep the button alive and hide whether the pane
    // released it.
    std::weak_ptr<platform::Button> factoryButton = nibButton(2);
    m_interfaceObjects.clear();
    ASSERT_FALSE(factoryButton.expired());  // the pane holds it

    m_pane.reset();
    EXPECT_TRUE(factoryButton.expired());
    EXPECT_EQ(journal(), Lines{});
}

}  // namespace
