/*
 * Checks how AuthorizationViewGtk opens and closes its lock as a permission answers. The fixture
 * installs a fake platform whose lines serve as the log, and builds a view either over polkit or
 * over a GPermission subclass that the test steers. With the latter, a press on the lock button
 * queues a GTask, answerUnlock completes the oldest one, and the view reports the outcome to a
 * recording delegate. Setting up a steered view already locks it once, so the reports in those
 * tests begin with "deauthorize".
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GtkTestSupport.h"
#include "fake/FakePlatform.h"
#include "linux/AuthorizationViewGtk.h"

using platform::linux_backend::AuthorizationViewGtk;

namespace {

const char* const rightName = "com.orvandel.QKMac-PrefPane.Authorize";
constexpr std::uint32_t paneFlags = platform::AuthorizationFlagInteractionAllowed | platform::AuthorizationFlagExtendRights;

// A permission the test answers for polkit: what polkit would grant without asking, and how
// each unlock (acquire) and each giving back (release) is answered.
struct SteeredPermission {
    // Has to stay the first member: GObject casts instance pointers between this type and its
    // parent.
    GPermission parent;
    // Points into the fixture, because GObject zero-fills an instance and runs no C++ constructor,
    // so a vector held here by value would never be constructed. makeSteeredView sets both
    // pointers before the view gets the permission.
    std::vector<GTask*>* acquires;  // unanswered, in order of asking
    int* releases;
};
struct SteeredPermissionClass {
    GPermissionClass parent;
};

// Generates steered_permission_get_type and declares the class_init and init functions that are
// defined below under the matching names.
G_DEFINE_TYPE(SteeredPermission, steered_permission, G_TYPE_PERMISSION)

void steered_permission_acquire_async(GPermission* permission, GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data)
{
    // Leaves the request open: the task keeps the callback and a reference to the permission until
    // answerUnlock returns a result through it.
    reinterpret_cast<SteeredPermission*>(permission)->acquires->push_back(g_task_new(permission, cancellable, callback, data));
}

gboolean steered_permission_finish(GPermission*, GAsyncResult* result, GError** error)
{
    // Serves acquire and release alike, since both end in a GTask that carries a boolean or an
    // error.
    return g_task_propagate_boolean(G_TASK(result), error);
}

void steered_permission_release_async(GPermission* permission, GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data)
{
    auto* self = reinterpret_cast<SteeredPermission*>(permission);
    ++*self->releases;
    // Afterwards the right is not allowed, can be acquired again and has nothing left to release.
    g_permission_impl_update(permission, FALSE, TRUE, FALSE);
    GTask* task = g_task_new(permission, cancellable, callback, data);
    // A result returned in the same main loop turn that created the task is delivered in a later
    // one, and the task keeps itself alive until then. The reference can therefore be dropped at
    // once, and a test drains events to see the release finish.
    g_task_return_boolean(task, TRUE);
    g_object_unref(task);
}

void steered_permission_class_init(SteeredPermissionClass* klass)
{
    // Routes the GPermission calls to the functions above, so no authentication dialog is
    // involved.
    auto* permission = G_PERMISSION_CLASS(klass);
    permission->acquire_async = steered_permission_acquire_async;
    permission->acquire_finish = steered_permission_finish;
    permission->release_async = steered_permission_release_async;
    permission->release_finish = steered_permission_finish;
}

void steered_permission_init(SteeredPermission*) { }

// Keeps the reports in order, so a test can compare the whole sequence and notice a missing or an
// extra one.
class ReportRecorder : public platform::AuthorizationViewDelegate {
public:
    void authorizationViewDidAuthorize(platform::AuthorizationView&) override { reports.push_back("authorize"); }
    void authorizationViewDidDeauthorize(platform::AuthorizationView&) override { reports.push_back("deauthorize"); }
    std::vector<std::string> reports;
};

using Reports = std::vector<std::string>;

std::string tooltipOf(GtkWidget* widget)
{
    gchar* tooltip = gtk_widget_get_tooltip_text(widget);
    std::string text = tooltip ? tooltip : "";
    g_free(tooltip);
    return text;
}

class AuthorizationViewGtkTest : public ::testing::Test {
protected:
    void SetUp() override { m_fake = &platform::fake::FakePlatform::install(); }
    void TearDown() override
    {
        // The view goes first, while its permission and the fake platform still exist. Tasks still
        // queued are unlocks the test left unanswered; answered ones have left the list, so none
        // is released twice.
        view.reset();
        for (GTask* task : acquires)
            g_object_unref(task);
        if (permission)
            g_object_unref(permission);
        platform::fake::FakePlatform::uninstall();
    }

    // A view over polkit; the environment points the system bus at nothing.
    void makePolkitView()
    {
        view = std::make_shared<AuthorizationViewGtk>();
        view->setDelegate(delegate);
    }

    // A view over a steered permission, set up the way the pane sets it up: polkit would
    // grant the right without asking when allowedAtStart.
    void makeSteeredView(bool allowedAtStart, std::uint32_t flags = paneFlags)
    {
        permission = G_PERMISSION(g_object_new(steered_permission_get_type(), nullptr));
        auto* steered = reinterpret_cast<SteeredPermission*>(permission);
        steered->acquires = &acquires;
        steered->releases = &releases;
        // The flags say allowed, can acquire and can release. Nothing has been authenticated yet,
        // so there is nothing to release.
        g_permission_impl_update(permission, allowedAtStart, TRUE, FALSE);
        // Keeps the callback instead of asking polkit, so that the fixture decides when the
        // permission arrives.
        view = std::make_shared<AuthorizationViewGtk>([this](const std::string&, AuthorizationViewGtk::PermissionReady ready) {
            m_ready = std::move(ready);
        });
        view->setDelegate(delegate);
        view->setString(rightName);
        view->setFlags(flags);
        // Called while the permission is still outstanding. It yields the first "deauthorize" that
        // the tests expect in the reports.
        view->deauthorize(view);
        // The permission comes later, as polkit's does.
        ASSERT_TRUE(m_ready);
        // An extra reference goes along with the call, so the fixture keeps its own for
        // answerUnlock and TearDown.
        m_ready(G_PERMISSION(g_object_ref(permission)), "");
    }

    // Answers the oldest unlock: granted (polkit may keep the authentication, so that it
    // can be given back) or refused with a reason.
    void answerUnlock(bool granted, bool keepsAuthentication = false, const char* refusal = "Not authorized")
    {
        ASSERT_FALSE(acquires.empty());
        GTask* task = acquires.front();
        // Taken out of the list before it completes, so TearDown does not release it again and a
        // count of the list shows only open requests.
        acquires.erase(acquires.begin());
        if (granted) {
            // The permission changes before the task returns, so the right is already granted when
            // the view's callback runs. The last flag decides whether locking can release it
            // later.
            g_permission_impl_update(permission, TRUE, TRUE, keepsAuthentication);
            g_task_return_boolean(task, TRUE);
        } else {
            g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "%s", refusal);
        }
        g_object_unref(task);
        drainEvents();
    }

    void press()
    {
        gtk_button_clicked(GTK_BUTTON(view->lockButton()));
        drainEvents();
    }
    void waitForPolkit()
    {
        // TRUE lets each iteration sleep until something happens, and the loop goes on until the
        // view has left the Asking state.
        while (view->state() == AuthorizationViewGtk::State::Asking)
            g_main_context_iteration(nullptr, TRUE);
    }
    std::string label() const { return gtk_button_get_label(GTK_BUTTON(view->lockButton())); }
    bool sensitive() const { return gtk_widget_is_sensitive(view->lockButton()); }
    const std::vector<std::string>& journal() const { return m_fake->lines(); }

    std::shared_ptr<AuthorizationViewGtk> view;
    std::shared_ptr<ReportRecorder> delegate = std::make_shared<ReportRecorder>();
    GPermission* permission = nullptr;
    std::vector<GTask*> acquires;
    int releases = 0;

private:
    platform::fake::FakePlatform* m_fake = nullptr;
    AuthorizationViewGtk::PermissionReady m_ready;
};

// How an unlock is granted and what locking costs afterwards: the right is released only where the
// unlock left it releasable.
struct UnlockCase {
    const char* name;
    bool allowedAtStart;       // polkit would grant without asking (root, a rule that says yes)
    bool keepsAuthentication;  // the unlock leaves a kept authentication that can be given back
    int releases;              // by the lock afterwards
};

class AuthorizationViewGtkUnlockTest : public AuthorizationViewGtkTest, public ::testing::WithParamInterface<UnlockCase> {};

// Only the user's press opens the lock, however polkit would answer; the open lock always
// offers to lock again, and locking works whether or not polkit can take the right back.
TEST_P(AuthorizationViewGtkUnlockTest, OpensOnlyOnAPressAndLocksAgain)
{
    const UnlockCase& c = GetParam();
    makeSteeredView(c.allowedAtStart);
    drainEvents();
    // Holds also in the row where the permission is allowed from the start: an allowed right alone
    // opens nothing.
    EXPECT_FALSE(view->isUnlocked());
    EXPECT_EQ(delegate->reports, Reports {"deauthorize"});
    EXPECT_EQ(label(), "Unlock");
    EXPECT_TRUE(sensitive());
    EXPECT_TRUE(acquires.empty());

    press();
    // The press asks once, and the lock stays shut until the answer arrives.
    ASSERT_EQ(acquires.size(), 1u);
    EXPECT_FALSE(view->isUnlocked());
    answerUnlock(true, c.keepsAuthentication);
    EXPECT_TRUE(view->isUnlocked());
    EXPECT_EQ(delegate->reports, (Reports {"deauthorize", "authorize"}));
    EXPECT_EQ(label(), "Lock");
    EXPECT_TRUE(sensitive());
    EXPECT_TRUE(gtk_widget_get_visible(view->lockButton()));

    press();
    drainEvents();
    EXPECT_FALSE(view->isUnlocked());
    EXPECT_EQ(delegate->reports, (Reports {"deauthorize", "authorize", "deauthorize"}));
    EXPECT_EQ(label(), "Unlock");
    EXPECT_TRUE(sensitive());
    // With a kept authentication the permission can be released and the count is 1. In the other
    // two rows it stays 0, and the view has locked all the same.
    EXPECT_EQ(releases, c.releases);
    EXPECT_TRUE(journal().empty());

    // And it opens again on the next press.
    press();
    // answerUnlock fails on an empty list, so this also shows that the press asked anew instead of
    // relying on the earlier grant.
    answerUnlock(true, c.keepsAuthentication);
    EXPECT_TRUE(view->isUnlocked());
}

INSTANTIATE_TEST_SUITE_P(Answers, AuthorizationViewGtkUnlockTest,
    ::testing::Values(UnlockCase {"GrantedWithoutAsking", true, false, 0},
        UnlockCase {"AfterAuthenticationKept", false, true, 1},
        UnlockCase {"AfterAuthenticationNotKept", false, false, 0}),
    [](const ::testing::TestParamInfo<UnlockCase>& param) { return std::string(param.param.name); });

TEST_F(AuthorizationViewGtkTest, ARefusedUnlockLeavesTheViewLockedAndSaysWhy)
{
    makeSteeredView(false);
    press();
    answerUnlock(false, false, "The authentication was dismissed");
    EXPECT_FALSE(view->isUnlocked());
    EXPECT_EQ(delegate->reports, Reports {"deauthorize"});
    EXPECT_NE(tooltipOf(view->lockButton()).find("The authentication was dismissed"), std::string::npos);
    // The user may try again.
    EXPECT_TRUE(sensitive());
    press();
    // The refused task has left the list, so the one counted here is the new attempt.
    EXPECT_EQ(acquires.size(), 1u);
}

TEST_F(AuthorizationViewGtkTest, WhilePolkitIsAskedTheLockTakesNoSecondPress)
{
    makeSteeredView(false);
    press();
    EXPECT_FALSE(sensitive());
    press();
    // Still the first request: it has not been answered, and the second press added none.
    EXPECT_EQ(acquires.size(), 1u);
    answerUnlock(true);
    EXPECT_TRUE(sensitive());
}

// The pane (or anyone) locking the view while polkit is asked: the answer opens nothing, and
// a right it obtained is given back.
TEST_F(AuthorizationViewGtkTest, ALockOvertakesAnUnlockBeingAsked)
{
    makeSteeredView(false);
    press();
    view->deauthorize(view);
    answerUnlock(true, true);
    EXPECT_FALSE(view->isUnlocked());
    // One report comes from the setup and one from the lock above. An "authorize" here would mean
    // that the late grant had opened the view.
    EXPECT_EQ(delegate->reports, (Reports {"deauthorize", "deauthorize"}));
    // The grant was releasable and came too late to be used, so it is handed back once.
    EXPECT_EQ(releases, 1);
    EXPECT_TRUE(sensitive());
}

TEST_F(AuthorizationViewGtkTest, ARightTakenAwayLocksTheView)
{
    makeSteeredView(false);
    press();
    answerUnlock(true, true);
    ASSERT_TRUE(view->isUnlocked());

    // A kept authentication that ran out.
    g_permission_impl_update(permission, FALSE, TRUE, FALSE);
    // No events are drained in between: the view has to lock as soon as the permission changes.
    EXPECT_FALSE(view->isUnlocked());
    EXPECT_EQ(delegate->reports, (Reports {"deauthorize", "authorize", "deauthorize"}));
    EXPECT_EQ(label(), "Unlock");
}

TEST_F(AuthorizationViewGtkTest, WithoutInteractionAllowedTheLockCannotBeOpened)
{
    // The right is allowed from the start, yet the missing interaction flag has to keep the lock
    // shut.
    makeSteeredView(true, platform::AuthorizationFlagExtendRights);
    EXPECT_FALSE(sensitive());
    press();
    EXPECT_TRUE(acquires.empty());
    EXPECT_FALSE(view->isUnlocked());
}

TEST_F(AuthorizationViewGtkTest, WithoutPolkitStaysLockedAndSaysWhyOnce)
{
    makePolkitView();
    view->setString(rightName);
    view->setFlags(paneFlags);
    EXPECT_TRUE(view->deauthorize(view));
    waitForPolkit();

    ASSERT_EQ(view->state(), AuthorizationViewGtk::State::Unavailable);
    const std::string reason = view->unavailableReason();
    EXPECT_FALSE(reason.empty());
    // Compares the whole log, so a second line or a reason other than the one the view gives would
    // fail.
    EXPECT_EQ(journal(), (std::vector<std::string> {"log AuthorizationView: the right com.orvandel.QKMac-PrefPane.Authorize "
                                                    "cannot be checked, so the view stays locked: " + reason}));
    EXPECT_FALSE(view->isUnlocked());
    EXPECT_FALSE(sensitive());
    EXPECT_TRUE(gtk_widget_get_visible(view->lockButton()));
    EXPECT_NE(tooltipOf(view->lockButton()).find(reason), std::string::npos);

    // Locking again reports again, and logs nothing more.
    EXPECT_TRUE(view->deauthorize(nullptr));
    // Each call to deauthorize reports, even though the view was locked already and the second
    // call names no sender.
    EXPECT_EQ(delegate->reports, (std::vector<std::string> {"deauthorize", "deauthorize"}));
    EXPECT_EQ(journal().size(), 1u);
}

TEST_F(AuthorizationViewGtkTest, IsLockedAndInsensitiveWhileNoRightIsSet)
{
    makePolkitView();
    EXPECT_TRUE(view->deauthorize(view));
    // Without a right there is nothing to ask, so the state is final at once and no wait is
    // needed.
    EXPECT_EQ(view->state(), AuthorizationViewGtk::State::NoRight);
    EXPECT_FALSE(sensitive());
    EXPECT_EQ(delegate->reports, (std::vector<std::string> {"deauthorize"}));
    EXPECT_TRUE(journal().empty());
}

TEST_F(AuthorizationViewGtkTest, ANewRightReplacesTheOldOne)
{
    makePolkitView();
    view->setString("com.orvandel.First");
    view->setString(rightName);
    EXPECT_EQ(view->rightName(), rightName);
    waitForPolkit();
    // Two rights were set but one line is logged, and it names the second: the first one's failure
    // must not show. The reports stay empty because this test does not call deauthorize, and a
    // failed check reports nothing by itself.
    ASSERT_EQ(journal().size(), 1u);
    EXPECT_NE(journal()[0].find(rightName), std::string::npos);
    EXPECT_TRUE(delegate->reports.empty());
}

}  // namespace
