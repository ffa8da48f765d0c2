/*
 * Follows a restore request from the button press to its outcome, mostly by comparing the fake
 * platform's journal line by line. With no host running, the press removes the files at once. With
 * a host running, the pane keeps the application, registers for its termination and shows an
 * alert; the answer then either asks the host to quit or ends the registration. A data file
 * written before each test shows whether removal took place. Journals are compared whole, so both
 * the order of steps and any extra call matter.
 */
#include "PaneFixture.h"

#include "fake/FakeWindow.h"

namespace {

using Lines = std::vector<std::string>;

// The number at the end is how many running applications the lookup found.
const std::string Lookup0 = "runningApplicationsWithBundleIdentifier com.orvandel.Quillark -> 0";
const std::string Lookup1 = "runningApplicationsWithBundleIdentifier com.orvandel.Quillark -> 1";
const std::string AddObserver = "addObserver QK6MacPrefPane NSWorkspaceDidTerminateApplicationNotification (no object)";
// One journal entry that contains a line break, not two entries.
const std::string TerminateLine = "log QK6PrefPane: Attempting to terminate application with URL: \n file:///Applications/Quillark.app";
const std::string ClosingLine = "log QK6PrefPane: Closing Alert Sheet";

class RestoreRequestTest : public PaneFixture {
protected:
    void SetUp() override
    {
        // Must come first: the fake platform that the next lines use does not exist before it.
        PaneFixture::SetUp();
        m_mainWindow = std::make_shared<platform::fake::FakeWindow>(fake().journal());
        fake().fakeApplication().setMainWindow(m_mainWindow);
        // Belongs to the list chosen by tag 0, so a removal started by press(0) deletes it.
        writeFile("Library/Preferences/Quillark/DeedLog.txt");
    }

    // The journal of a sheet begun for the main window, with or without the icon.
    Lines sheetLines(bool withIcon, const char* window = "window") const
    {
        // Button order sets the return codes: Cancel, added first, answers 1000 and Close &
        // Continue answers 1001.
        Lines lines{
            "alert addButtonWithTitle Cancel",
            "alert addButtonWithTitle Close & Continue",
            "alert setMessageText Quillark is currently running. Do you want to close the application?",
            "alert setInformativeText The application will restart after the Preferences have been restored",
            "alert setAlertStyle 0",
        };
        if (withIcon)
            lines.push_back("alert setIcon " + m_bundle->resourcePath() + "/Quillark.icns");
        lines.push_back("alert setDelegate QK6MacPrefPane");
        lines.push_back(std::string("alert beginSheetModalForWindow ") + window + " modalDelegate QK6MacPrefPane");
        return lines;
    }

    static Lines joined(Lines a, const Lines& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    std::shared_ptr<platform::fake::FakeAlert> onlyAlert()
    {
        // A non-fatal check, since ASSERT macros cannot be used in a function that returns a
        // value; callers get null when there is no alert.
        EXPECT_EQ(fake().alerts().size(), 1u);
        return fake().alerts().empty() ? nullptr : fake().alerts().back();
    }

    std::size_t registrations() { return workspace().fakeNotificationCenter().registrationCount(*m_pane); }

    std::shared_ptr<platform::fake::FakeWindow> m_mainWindow;
};

TEST_F(RestoreRequestTest, HostNotRunningRemovesAtOnce)
{
    press(0);
    EXPECT_EQ(journal(), Lines{Lookup0});
    EXPECT_FALSE(exists("Library/Preferences/Quillark/DeedLog.txt"));
    EXPECT_TRUE(fake().alerts().empty());
    EXPECT_EQ(registrations(), 0u);
    EXPECT_EQ(m_pane->currentApplication(), nullptr);
    EXPECT_EQ(m_pane->currentApplicationURL(), std::nullopt);
}

TEST_F(RestoreRequestTest, HostRunningKeepsItRegistersAndAsks)
{
    auto host = startHost();
    press(0);

    // Registration comes before the sheet, so the pane is already listening when the user answers.
    EXPECT_EQ(journal(), joined({Lookup1, AddObserver}, sheetLines(true)));
    auto alert = onlyAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->sheetParent(), m_mainWindow);
    EXPECT_EQ(alert->returnCodeForButton("Close & Continue"), 1001);
    EXPECT_EQ(m_pane->currentApplication(), host);
    EXPECT_EQ(m_pane->currentApplicationURL(), hostURL());
    EXPECT_EQ(registrations(), 1u);
    EXPECT_TRUE(exists("Library/Preferences/Quillark/DeedLog.txt"));
}

TEST_F(RestoreRequestTest, OfTwoInstancesTheFirstIsKeptAndAskedToTerminate)
{
    auto first = startHost();
    auto second = workspace().addRunningApplication("com.orvandel.Quillark", platform::Url::fileURLWithPath("/Other/Quillark.app"));
    press(1);
    clearJournal();

    onlyAlert()->answer(1001);
    EXPECT_EQ(m_pane->currentApplication(), first);
    EXPECT_EQ(journal(), (Lines{TerminateLine, "terminate com.orvandel.Quillark pid 1", ClosingLine, "endSheet window"}));
    // The second instance is left alone even though it has the same bundle identifier.
    EXPECT_EQ(second->terminateCount(), 0);
}

TEST_F(RestoreRequestTest, CloseAndContinueAsksTheHostToQuitAndKeepsWaiting)
{
    auto host = startHost();
    press(0);
    clearJournal();
    auto alert = onlyAlert();

    ASSERT_TRUE(alert->answer(alert->returnCodeForButton("Close & Continue")));
    // The host is asked to quit before the sheet closes. The file and the registration checked
    // below remain, because the request alone does not mean the host has ended.
    EXPECT_EQ(journal(), (Lines{TerminateLine, "terminate com.orvandel.Quillark pid 1", ClosingLine, "endSheet window"}));
    ASSERT_EQ(fake().fakeApplication().endedSheets().size(), 1u);
    EXPECT_EQ(fake().fakeApplication().endedSheets()[0], alert->window());
    EXPECT_EQ(registrations(), 1u);
    EXPECT_TRUE(exists("Library/Preferences/Quillark/DeedLog.txt"));
}

TEST_F(RestoreRequestTest, CancelEndsTheRegistrationAndDeletesNothing)
{
    auto host = startHost();
    press(0);
    clearJournal();

    onlyAlert()->answer(onlyAlert()->returnCodeForButton("Cancel"));
    // Ends the host after the Cancel to show that its termination no longer reaches the pane: the
    // journal gains only the application's own line and the file stays.
    workspace().endApplication(host);

    EXPECT_EQ(journal(), (Lines{"removeObserver QK6MacPrefPane", ClosingLine, "endSheet window", "applicationTerminated com.orvandel.Quillark pid 1"}));
    EXPECT_TRUE(exists("Library/Preferences/Quillark/DeedLog.txt"));
    EXPECT_EQ(registrations(), 0u);
    // The kept values stay until the next press while the host runs.
    EXPECT_EQ(m_pane->currentApplication(), host);
}

TEST_F(RestoreRequestTest, ASecondPressThenCancelEndsEveryRegistration)
{
    auto host = startHost();
    press(0);
    // Answers the first alert, which leaves its registration in place, so the next press adds a
    // second one.
    fake().alerts().front()->answer(1001);
    press(0);
    EXPECT_EQ(registrations(), 2u);
    clearJournal();

    fake().alerts().back()->answer(1000);
    workspace().endApplication(host);
    // A single removeObserver line covers both registrations. Were one left over, ending the host
    // could still start the removal.
    EXPECT_EQ(journal(), (Lines{"removeObserver QK6MacPrefPane", ClosingLine, "endSheet window", "applicationTerminated com.orvandel.Quillark pid 1"}));
    EXPECT_TRUE(exists("Library/Preferences/Quillark/DeedLog.txt"));
}

TEST_F(RestoreRequestTest, ASenderThatIsNotAButtonIsIgnored)
{
    // Sets a value other than 0, so that a sender wrongly read as tag 0 would be noticed.
    m_pane->setRestoreOption(1);
    m_pane->onRemoveUserPrefs(m_pane->preferencesAuthView());
    m_pane->onRemoveUserPrefs(nullptr);
    EXPECT_EQ(journal(), Lines{});
    EXPECT_EQ(m_pane->restoreOption(), 1);
    EXPECT_TRUE(exists("Library/Preferences/Quillark/DeedLog.txt"));
}

// One press and what it should leave behind. The tag is 64 bits wide, the stored option 32.
struct TagCase {
    const char* name;
    std::int64_t tag;
    std::int32_t restoreOption;
    std::optional<std::vector<std::string>> list;
};

// Found by the test library through argument lookup, so a failure prints the case's name instead
// of its raw bytes.
void PrintTo(const TagCase& value, std::ostream* out)
{
    *out << value.name;
}

class RestoreRequestTagTest : public RestoreRequestTest, public ::testing::WithParamInterface<TagCase> {};

// After a press of the preference-store button, the tag decides what the list becomes.
TEST_P(RestoreRequestTagTest, TheTagIsStoredAndPicksTheList)
{
    // Gives the pane a known list first. Tags 2, 5 and -1 are then expected to leave that list
    // standing, which could not be told from an unset list otherwise. No host runs, so neither
    // press waits for an answer.
    press(1);
    press(GetParam().tag);
    EXPECT_EQ(m_pane->restoreOption(), GetParam().restoreOption);
    EXPECT_EQ(m_pane->dbStoresToRemove(), GetParam().list);
}

// Compared as a vector, so the order of the names counts as well as their presence.
const std::vector<std::string> UserDataStores{"PairwordDataStore.sqlite", "ActionwordDataStore.sqlite", "ClipcaseDataStore.sqlite",
    "DeedLog.txt", "UserGuess.txt", "SoundSpellUser.dat", "ovUserDictionary.txt", "userRespells.txt"};
const std::vector<std::string> PreferenceStore{"UserSettingsStore.sqlite"};

// The wide case is 2 to the power 32, whose low 32 bits are all zero, so it must behave just like
// tag 0. The names become part of the test names and may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Tags, RestoreRequestTagTest,
    ::testing::Values(TagCase{"UserDataStores", 0, 0, UserDataStores}, TagCase{"PreferenceStore", 1, 1, PreferenceStore},
        TagCase{"FactoryStateKeepsTheEarlierList", 2, 2, PreferenceStore}, TagCase{"OtherTagKeepsTheEarlierList", 5, 5, PreferenceStore},
        TagCase{"NegativeTag", -1, -1, PreferenceStore},
        // The tag is narrowed to 32 bits before it is looked at.
        TagCase{"WideTagNarrowsToZero", 0x100000000, 0, UserDataStores}),
    [](const ::testing::TestParamInfo<TagCase>& param) { return std::string(param.param.name); });

TEST_F(RestoreRequestTest, AMissingOrUnreadableIconLeavesTheDefaultIcon)
{
    // The first bundle has a resources folder without an icon; the second has an icon file that
    // holds plain text. Both must end in the same journal, without a setIcon line.
    writeFile("Other.prefPane/Contents/Resources/QK6MacPrefPane.ui.plist");
    writeFile("Broken.prefPane/Contents/Resources/Quillark.icns", "not an image");
    startHost();
    for (const char* bundle : {"Other.prefPane", "Broken.prefPane"}) {
        // The host keeps running through both rounds, so clearing here leaves just one press to
        // compare each time.
        clearJournal();
        m_pane->setBundle(std::make_shared<platform::Bundle>(home() + "/" + bundle));
        press(0);
        EXPECT_EQ(journal(), joined({Lookup1, AddObserver}, sheetLines(false))) << bundle;
        EXPECT_EQ(fake().alerts().back()->icon(), nullptr);
    }
}

TEST_F(RestoreRequestTest, WithoutAMainWindowTheAlertIsADialogOfItsOwn)
{
    fake().fakeApplication().setMainWindow(nullptr);
    startHost();
    press(0);
    EXPECT_EQ(journal(), joined({Lookup1, AddObserver}, sheetLines(true, "(no window) as dialog")));
    clearJournal();

    onlyAlert()->answer(1001);
    // Closing works as it does for a sheet, because the window that is ended is the alert's own
    // and not the main window.
    EXPECT_EQ(journal(), (Lines{TerminateLine, "terminate com.orvandel.Quillark pid 1", ClosingLine, "endSheet window"}));
}

TEST_F(RestoreRequestTest, APaneDestroyedWhileRegisteredHearsNothingMore)
{
    auto host = startHost();
    press(0);
    auto alert = onlyAlert();
    clearJournal();

    // Releases the fixture's hold on the interface objects and the pane. The removeObserver line
    // expected below is the sign that the pane was really destroyed and withdrew its registration.
    m_interfaceObjects.clear();
    m_pane.reset();
    workspace().endApplication(host);
    // Answering the alert after its delegate is gone must do nothing: no terminate request and no
    // closing line follow.
    alert->answer(1001);

    EXPECT_EQ(journal(), (Lines{"removeObserver QK6MacPrefPane", "applicationTerminated com.orvandel.Quillark pid 1"}));
    EXPECT_TRUE(exists("Library/Preferences/Quillark/DeedLog.txt"));
}

}  // namespace
