/*
 * Checks how an authorization view behaves when polkit cannot answer: it settles in a locked,
 * insensitive state and logs the reason once. Each test drives a fresh view, reads the delegate's
 * reports from a recorder and the log lines from the fake platform's journal. Where a right has
 * been set, the test first turns the main loop until the view has left its asking state, because
 * the outcome arrives through that loop.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake/FakePlatform.h"
#include "linux/AuthorizationViewGtk.h"

using platform::linux_backend::AuthorizationViewGtk;

namespace {

const char* const rightName = "com.orvandel.QKMac-PrefPane.Authorize";

class ReportRecorder : public platform::AuthorizationViewDelegate {
public:
    void authorizationViewDidAuthorize(platform::AuthorizationView&) override { reports.push_back("authorize"); }
    void authorizationViewDidDeauthorize(platform::AuthorizationView&) override { reports.push_back("deauthorize"); }
    std::vector<std::string> reports;
};

// The environment points the system bus at nothing, so polkit cannot be reached.
class AuthorizationViewGtkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_fake = &platform::fake::FakePlatform::install();
        view = std::make_shared<AuthorizationViewGtk>();
        delegate = std::make_shared<ReportRecorder>();
        view->setDelegate(delegate);
    }
    void TearDown() override
    {
        // The view is released while the fake is still installed, so anything it logs on the way
        // out still has a journal to go to.
        view.reset();
        platform::fake::FakePlatform::uninstall();
    }
    void waitForPolkit()
    {
        // TRUE lets each pass sleep until a source is ready instead of spinning. When the view is
        // not asking, the loop ends at once.
        while (view->state() == AuthorizationViewGtk::State::Asking)
            g_main_context_iteration(nullptr, TRUE);
    }
    const std::vector<std::string>& journal() const { return m_fake->lines(); }

    std::shared_ptr<AuthorizationViewGtk> view;
    std::shared_ptr<ReportRecorder> delegate;

private:
    platform::fake::FakePlatform* m_fake = nullptr;
};

}  // namespace

TEST_F(AuthorizationViewGtkTest, WithoutPolkitStaysLockedAndSaysWhyOnce)
{
    view->setString(rightName);
    view->setFlags(platform::AuthorizationFlagInteractionAllowed | platform::AuthorizationFlagExtendRights);
    // The lock request comes before the loop has turned, so it must be reported without waiting
    // for the check. It is the first of the two reports compared at the end.
    EXPECT_TRUE(view->deauthorize(view));
    waitForPolkit();

    ASSERT_EQ(view->state(), AuthorizationViewGtk::State::Unavailable);
    const std::string reason = view->unavailableReason();
    EXPECT_FALSE(reason.empty());
    // The whole journal is compared, so a second line would fail too. The reason is spliced in
    // because its wording is not fixed here.
    EXPECT_EQ(journal(), (std::vector<std::string> {"log AuthorizationView: the right com.orvandel.QKMac-PrefPane.Authorize "
                                                    "cannot be checked, so the view stays locked: " + reason}));
    EXPECT_FALSE(view->isUnlocked());
    EXPECT_FALSE(gtk_widget_is_sensitive(view->lockButton()));
    gchar* tooltip = gtk_widget_get_tooltip_text(view->lockButton());
    // GTK returns null when no tooltip is set, and a std::string must not be built from null. The
    // returned text is a copy owned by the caller, hence the g_free.
    EXPECT_NE(std::string(tooltip ? tooltip : "").find(reason), std::string::npos);
    g_free(tooltip);

    // Locking again reports again, and logs nothing more.
    EXPECT_TRUE(view->deauthorize(nullptr));
    EXPECT_EQ(delegate->reports, (std::vector<std::string> {"deauthorize", "deauthorize"}));
    EXPECT_EQ(journal().size(), 1u);
}

TEST_F(AuthorizationViewGtkTest, IsLockedAndInsensitiveWhileNoRightIsSet)
{
    EXPECT_TRUE(view->deauthorize(view));
    EXPECT_EQ(view->state(), AuthorizationViewGtk::State::NoRight);
    EXPECT_FALSE(gtk_widget_is_sensitive(view->lockButton()));
    EXPECT_EQ(delegate->reports, (std::vector<std::string> {"deauthorize"}));
    EXPECT_TRUE(journal().empty());
}

TEST_F(AuthorizationViewGtkTest, ANewRightReplacesTheOldOne)
{
    view->setString("com.orvandel.First");
    view->setString(rightName);
    EXPECT_EQ(view->rightName(), rightName);
    waitForPolkit();
    // Two rights were set but one line is expected, and it names the second: the replaced right
    // must leave no trace in the log.
    ASSERT_EQ(journal().size(), 1u);
    EXPECT_NE(journal()[0].find(rightName), std::string::npos);
    EXPECT_TRUE(delegate->reports.empty());
}
