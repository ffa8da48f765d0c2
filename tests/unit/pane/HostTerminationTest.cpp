/*
 * Checks what the pane does when the host application ends after a restore was asked for: it stops
 * observing, removes the stores, and relaunches the host from the URL it kept. The shared fixture
 * brings the pane to the point where it waits for that end; the tests then end applications
 * through the fake workspace and read the journal, the file tree and the pane's kept values.
 * Others vary the notification, the kept URL, the number of registrations or the moment of the
 * end.
 */
#include "PaneFixture.h"

#include <platform/Notification.h>

namespace {

using Lines = std::vector<std::string>;

// The fake writes this line itself, with its own process number: the first application started is
// 1, the next one 2.
const std::string Ended = "applicationTerminated com.orvandel.Quillark pid 1";
const std::string Removed = "removeObserver QK6MacPrefPane";
const std::string Terminated = "log QK6PrefPane: QK6Mac Terminated";
const std::string UrlLine = "log application url: file:///Applications/Quillark.app";
const std::string Launch = "launchApplicationAtURL file:///Applications/Quillark.app options 0x10000 configuration (none)";

// The host runs, a restore of the user data stores was asked for and "Close & Continue" given.
class HostTerminationTest : public PaneFixture {
protected:
    void SetUp() override
    {
        PaneFixture::SetUp();
        // One file that the user data restore removes and one that belongs to the preference store
        // and must stay.
        writeFile("Library/Preferences/Quillark/DeedLog.txt");
        writeFile("Library/Preferences/Quillark/UserSettingsStore.sqlite");
        // The host has to run before the press, because the press looks for a running instance and
        // only then has something to close.
        m_host = startHost();
        press(0);
        fake().alerts().back()->answer(1001);
        // Drops the lines of the press and the answer, so that each test's journal starts with the
        // end of an application.
        clearJournal();
    }

    bool storesRemain() { return exists("Library/Preferences/Quillark/DeedLog.txt"); }
    // Counts the pane's registrations with the notification centre: 1 while it waits, 0 after a
    // restore.
    std::size_t registrations() { return workspace().fakeNotificationCenter().registrationCount(*m_pane); }

    std::shared_ptr<platform::fake::FakeRunningApplication> m_host;
};

TEST_F(HostTerminationTest, TheHostsEndLeadsToRemovalAndRelaunch)
{
    // The relaunched host must find its stores gone already.
    std::vector<std::string> seenByTheLaunch;
    // Takes the tree at the moment of the launch. The final tree alone could not show whether the
    // removal came before or after it.
    workspace().setLaunchObserver([&](const platform::Url&) { seenByTheLaunch = tree(); });
    workspace().endApplication(m_host);

    EXPECT_EQ(journal(), (Lines{Ended, Removed, Terminated, UrlLine, Launch}));
    const Lines kept {"Library/", "Library/Preferences/", "Library/Preferences/Quillark/",
        "Library/Preferences/Quillark/UserSettingsStore.sqlite"};
    EXPECT_EQ(seenByTheLaunch, kept);
    EXPECT_EQ(tree(), kept);
    EXPECT_EQ(m_pane->currentApplication(), nullptr);
    EXPECT_EQ(m_pane->currentApplicationURL(), std::nullopt);
    EXPECT_EQ(registrations(), 0u);
}

TEST_F(HostTerminationTest, ALaunchErrorIsLoggedAndTheKeptValuesAreClearedAllTheSame)
{
    // The launch comes last, so its failure cannot undo the removal. The kept application and URL
    // are cleared as after a successful launch.
    workspace().setLaunchError(platform::Error{"NSCocoaErrorDomain", 3, "The application cannot be opened"});
    workspace().endApplication(m_host);

    EXPECT_EQ(journal(), (Lines{Ended, Removed, Terminated, UrlLine, Launch + " -> failed",
                             "log QK6PrefPane: LaunchError: Error Domain=NSCocoaErrorDomain Code=3 \"The application cannot be opened\""}));
    EXPECT_FALSE(storesRemain());
    EXPECT_EQ(m_pane->currentApplication(), nullptr);
    EXPECT_EQ(m_pane->currentApplicationURL(), std::nullopt);
}

TEST_F(HostTerminationTest, WithoutAKeptURLNothingIsLaunchedAndNothingCleared)
{
    // The URL is needed for the relaunch only: the stores still go, but without it the pane stops
    // before the launch and keeps its application handle.
    m_pane->setCurrentApplicationURL(std::nullopt);
    workspace().endApplication(m_host);

    EXPECT_EQ(journal(), (Lines{Ended, Removed, Terminated}));
    EXPECT_FALSE(storesRemain());
    EXPECT_EQ(m_pane->currentApplication(), m_host);
}

TEST_F(HostTerminationTest, AFurtherEndAfterTheRelaunchChangesNothing)
{
    // Lets the fake recognise the launched URL as the host, so that the launch adds a running
    // instance that can be ended in turn.
    workspace().setBundleIdentifierForURL(hostURL(), "com.orvandel.Quillark");
    workspace().endApplication(m_host);
    ASSERT_EQ(workspace().runningApplications().size(), 1u);
    auto relaunched = workspace().runningApplications().front();
    clearJournal();

    workspace().endApplication(relaunched);
    // Only the fake's own line appears. The pane stopped observing at the first end, so this one
    // starts no second restore.
    EXPECT_EQ(journal(), (Lines{"applicationTerminated com.orvandel.Quillark pid 2"}));
}

struct OtherEnd {
    const char* name;
    std::optional<std::string> bundleIdentifier;  // of the application that ended
    // Has an effect only together with withUserInfo, as the application is an entry of that
    // dictionary.
    bool withApplication = true;
    bool withUserInfo = true;
};

void PrintTo(const OtherEnd& value, std::ostream* out)
{
    *out << value.name;
}

class HostTerminationOtherEndTest : public HostTerminationTest, public ::testing::WithParamInterface<OtherEnd> {};

// Ends that are not the host's leave the pane waiting; the host's own end still counts later.
TEST_P(HostTerminationOtherEndTest, LeavesThePaneWaiting)
{
    const OtherEnd& end = GetParam();
    platform::Notification notification;
    notification.name = platform::WorkspaceDidTerminateApplicationNotification;
    if (end.withUserInfo) {
        // Creates an empty dictionary, which is a different case from having none: the application
        // key is then missing from a dictionary that exists.
        notification.userInfo.emplace();
        if (end.withApplication)
            (*notification.userInfo)[platform::WorkspaceApplicationKey] = workspace().addRunningApplication(end.bundleIdentifier, std::nullopt);
    }
    // Posted by hand, because ending an application through the fake would not give a notification
    // without user info or without the application.
    workspace().postNotification(notification);

    EXPECT_EQ(journal(), Lines{"post NSWorkspaceDidTerminateApplicationNotification"});
    EXPECT_TRUE(storesRemain());
    // The registration must outlast the foreign end, or the host's own end below would go
    // unnoticed.
    EXPECT_EQ(registrations(), 1u);

    clearJournal();
    workspace().endApplication(m_host);
    EXPECT_EQ(journal(), (Lines{Ended, Removed, Terminated, UrlLine, Launch}));
}

// The identifier has to match exactly: com.orvandel.quillark with a small q is not the host.
// Missing parts of the notification count as some other application's end.
INSTANTIATE_TEST_SUITE_P(Ends, HostTerminationOtherEndTest,
    ::testing::Values(OtherEnd{"AnotherApplication", "com.example.Other"}, OtherEnd{"DiffersOnlyInCase", "com.orvandel.quillark"},
        OtherEnd{"WithoutBundleIdentifier", std::nullopt}, OtherEnd{"WithoutApplication", std::nullopt, false},
        OtherEnd{"WithoutUserInfo", std::nullopt, false, false}),
    [](const ::testing::TestParamInfo<OtherEnd>& param) { return std::string(param.param.name); });

TEST_F(HostTerminationTest, WhicheverInstanceEndsFirstCounts)
{
    // Has the host's identifier but another path, so the launch line tells which of the two URLs
    // was used.
    auto second = workspace().addRunningApplication("com.orvandel.Quillark", platform::Url::fileURLWithPath("/Other/Quillark.app"));
    workspace().endApplication(second);

    // The relaunch uses the kept URL, not the URL of the instance that ended.
    EXPECT_EQ(journal(), (Lines{"applicationTerminated com.orvandel.Quillark pid 2", Removed, Terminated, UrlLine, Launch}));
    // The one request dates from the answer in SetUp; the end of the second instance must not send
    // the first another.
    EXPECT_EQ(m_host->terminateCount(), 1);
}

TEST_F(HostTerminationTest, TwoRegistrationsLeadToOneRestore)
{
    press(0);
    fake().alerts().back()->answer(1001);
    // Confirms that the second press and answer really registered the pane again. Otherwise the
    // single restore below would show nothing.
    ASSERT_EQ(registrations(), 2u);
    clearJournal();

    workspace().endApplication(m_host);
    EXPECT_EQ(journal(), (Lines{Ended, Removed, Terminated, UrlLine, Launch}));
}

class HostEndsDuringSheetTest : public PaneFixture {};

TEST_F(HostEndsDuringSheetTest, TheLaterAnswerChangesNothing)
{
    writeFile("Library/Preferences/Quillark/DeedLog.txt");
    workspace().setBundleIdentifierForURL(hostURL(), "com.orvandel.Quillark");
    auto host = startHost();
    press(0);
    clearJournal();

    // The sheet is still unanswered here. The pane must already be observing since the press, as
    // the restore runs without the answer.
    workspace().endApplication(host);
    EXPECT_EQ(journal(), (Lines{Ended, Removed, Terminated, UrlLine, Launch}));
    EXPECT_FALSE(exists("Library/Preferences/Quillark/DeedLog.txt"));
    clearJournal();

    // The relaunch dropped the kept handle and URL: no terminate reaches the new instance.
    fake().alerts().back()->answer(1001);
    EXPECT_EQ(journal(), (Lines{"log QK6PrefPane: Attempting to terminate application with URL: \n (null)",
                             "log QK6PrefPane: Closing Alert Sheet", "endSheet window"}));
    // The instance from the relaunch is the only one running, so its count of 0 shows that the
    // late answer did not reach it.
    ASSERT_EQ(workspace().runningApplications().size(), 1u);
    EXPECT_EQ(workspace().runningApplications().front()->terminateCount(), 0);
}

}  // namespace
