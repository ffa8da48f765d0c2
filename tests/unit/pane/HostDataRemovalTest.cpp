/*
 * Checks what a restore deletes below the preferences folder, what it has to leave alone, and what
 * it logs when a removal fails. Each test builds a file tree under home(), triggers the pane
 * through press() or removeAppData(), and then compares the files, and in most tests the journal,
 * with what is expected. Runs that need lowered rights or private mounts happen in a child
 * process: its file changes are real, but its journal has to come back as text. The race tests add
 * a thread that swaps a folder for a link during the removal, with canary files outside to show
 * whether the link was followed.
 */
#include "PaneFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <thread>

#include "QuillarkHost.h"
#include "RunInMountNamespace.h"
#include "RunUnprivileged.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

const std::string Lookup = "runningApplicationsWithBundleIdentifier com.orvandel.Quillark -> 0";
// Ends with a slash so that entry names can be appended. Where the folder itself is meant, the
// slash is cut off with substr, because entries are compared as exact text.
const std::string Q = "Library/Preferences/Quillark/";

// State of the preferences folder before the press: filled by makeFixture(), absent, or replaced
// by a regular file of the same name, which exists but cannot be walked.
enum class Folder { Full, Missing, IsAFile };

struct RemovalCase {
    const char* name;
    std::int64_t tag;
    // std::nullopt leaves the pane's list untouched, while an empty vector is set as a list with
    // no names in it.
    std::optional<std::vector<std::string>> listBefore;
    Folder folder;
    std::set<std::string> removed;  // entries (relative to HOME) that go, with all they hold
    Lines journal;
    bool domainRemoved;
};

// GoogleTest finds this through the argument's namespace and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const RemovalCase& value, std::ostream* out)
{
    *out << value.name;
}

class HostDataRemovalTest : public PaneFixture, public ::testing::WithParamInterface<RemovalCase> {
protected:
    // Matches at several depths, a folder named like a store, near misses, and links that lead
    // out of the folder.
    void makeFixture()
    {
        writeFile("Library/Preferences/other.plist");
        writeFile(Q + "PairwordDataStore.sqlite");
        // Names must match as a whole: this one only starts with a store name, and Old_DeedLog.txt
        // below only ends with one. Both stay in every per-name case.
        writeFile(Q + "PairwordDataStore.sqlite-wal");
        // Differs from a store name in case alone and has to survive, so the comparison must be
        // case-sensitive.
        writeFile(Q + "pairworddatastore.sqlite");
        writeFile(Q + "UserSettingsStore.sqlite");
        writeFile(Q + "sub/ActionwordDataStore.sqlite");
        writeFile(Q + "sub/UserSettingsStore.sqlite");
        writeFile(Q + "sub/deeper/DeedLog.txt");
        writeFile(Q + "sub/deeper/Old_DeedLog.txt");
        writeFile(Q + "sub/deeper/UserGuess.txt");
        writeFile(Q + ".hidden/SoundSpellUser.dat");
        // A folder that bears a store name goes with all it holds, notes.txt included. When only
        // DeedLog.txt is listed, the folder stays and just the DeedLog.txt inside it goes, so the
        // walk has to look into it.
        writeFile(Q + "ClipcaseDataStore.sqlite/inner/notes.txt");
        writeFile(Q + "ClipcaseDataStore.sqlite/inner/DeedLog.txt");
        writeFile("outside/dictionary.txt");
        writeFile("outside/dir/userRespells.txt");
        writeFile("outside/dir/PairwordDataStore.sqlite");
        // The link bears a store name, so the link goes, but its target outside must remain.
        makeLink(Q + "ovUserDictionary.txt", home() + "/outside/dictionary.txt");
        // The link's own name is no store name, but the folder it leads to holds one.
        // PairwordDataStore.sqlite in there would vanish if the walk followed links.
        makeLink(Q + "linked", home() + "/outside/dir");
    }
};

TEST_P(HostDataRemovalTest, RemovesWhatTheActionNames)
{
    const RemovalCase& c = GetParam();
    if (c.folder != Folder::Missing)
        makeFixture();
    if (c.folder == Folder::IsAFile) {
        // The folder has to go first, since a regular file cannot be written over a directory of
        // the same name.
        fs::remove_all(preferencesFolder());
        writeFile(Q.substr(0, Q.size() - 1));
    }
    // A neighbour that no action may touch. In the Missing cases it also makes Library/Preferences
    // exist, so that only the Quillark folder is absent.
    writeFile("Library/Preferences/keep-me.plist");
    // Gives the domain a value, so that hasDomain() below can tell a removed domain from one that
    // was never there.
    fake().fakeUserDefaults().domain("com.orvandel.Quillark")["k"] = platform::PropertyList("v");
    if (c.listBefore)
        m_pane->setDbStoresToRemove(c.listBefore);
    // Taken after all the setup and before the press, so that whatever differs later was done by
    // the action.
    const auto before = tree();

    press(c.tag);

    std::vector<std::string> expected;
    for (const std::string& entry : before) {
        bool gone = false;
        // An entry goes if it equals the removed name, lies below it, or is a link of that name,
        // which tree() writes as "name -> target". The "/" and " -> " keep near misses: removing
        // PairwordDataStore.sqlite drops no PairwordDataStore.sqlite-wal, as "-" follows the name
        // there.
        for (const std::string& removed : c.removed)
            gone = gone || entry == removed || entry.rfind(removed + "/", 0) == 0 || entry.rfind(removed + " -> ", 0) == 0;
        if (!gone)
            expected.push_back(entry);
    }
    EXPECT_EQ(tree(), expected);
    // The error text is replaced by <error>, so these cases fix which lines are logged and in what
    // order, but not the wording of system errors.
    EXPECT_EQ(withErrorsElided(journal()), c.journal);
    EXPECT_EQ(fake().fakeUserDefaults().hasDomain("com.orvandel.Quillark"), !c.domainRemoved);
}

const std::vector<std::string> OneName{"DeedLog.txt"};

// Tags 0 and 1 bring their own names, so they need no list; tag 2 removes the whole folder and the
// defaults domain even when a list is held; another tag uses the list held, or removes nothing
// without one. A missing folder is silent for removal by name but logged for the factory state,
// which still drops the domain. With a file in the folder's place, tag 0 logs eight equal lines,
// because each of its eight names starts a walk of its own.
INSTANTIATE_TEST_SUITE_P(Actions, HostDataRemovalTest,
    ::testing::Values(
        RemovalCase{"UserDataStores", 0, std::nullopt, Folder::Full,
            {Q + "PairwordDataStore.sqlite", Q + "sub/ActionwordDataStore.sqlite", Q + "sub/deeper/DeedLog.txt",
                Q + "sub/deeper/UserGuess.txt", Q + ".hidden/SoundSpellUser.dat", Q + "ClipcaseDataStore.sqlite",
                Q + "ovUserDictionary.txt"},
            {Lookup}, false},
        RemovalCase{"PreferenceStore", 1, std::nullopt, Folder::Full,
            {Q + "UserSettingsStore.sqlite", Q + "sub/UserSettingsStore.sqlite"}, {Lookup}, false},
        RemovalCase{"FactoryState", 2, OneName, Folder::Full,
            {Q.substr(0, Q.size() - 1)}, {Lookup, "removePersistentDomainForName com.orvandel.Quillark"}, true},
        RemovalCase{"FactoryStateWithoutTheFolder", 2, std::nullopt, Folder::Missing, {},
            {Lookup, "log Preferences Error: <error>", "removePersistentDomainForName com.orvandel.Quillark"}, true},
        RemovalCase{"OtherTagWithoutAList", 7, std::nullopt, Folder::Full, {}, {Lookup}, false},
        RemovalCase{"OtherTagUsesTheListHeld", 7, OneName, Folder::Full,
            {Q + "sub/deeper/DeedLog.txt", Q + "ClipcaseDataStore.sqlite/inner/DeedLog.txt"}, {Lookup}, false},
        RemovalCase{"EmptyList", 7, std::vector<std::string>{}, Folder::Full, {}, {Lookup}, false},
        RemovalCase{"PerNameWithoutTheFolder", 0, std::nullopt, Folder::Missing, {}, {Lookup}, false},
        RemovalCase{"PerNameWhenTheFolderCannotBeWalked", 0, std::nullopt, Folder::IsAFile, {},
            {Lookup, "log QK6PrefPane: Directory Enumerator is null", "log QK6PrefPane: Directory Enumerator is null",
                "log QK6PrefPane: Directory Enumerator is null", "log QK6PrefPane: Directory Enumerator is null",
                "log QK6PrefPane: Directory Enumerator is null", "log QK6PrefPane: Directory Enumerator is null",
                "log QK6PrefPane: Directory Enumerator is null", "log QK6PrefPane: Directory Enumerator is null"},
            false}),
    [](const ::testing::TestParamInfo<RemovalCase>& param) { return std::string(param.param.name); });

class HostDataRemovalFailureTest : public PaneFixture {};

TEST_F(HostDataRemovalFailureTest, AFailedRemovalIsLoggedAndTheOthersStillGo)
{
    writeFile(Q + "PairwordDataStore.sqlite");
    // Mode 0555 still lets the walk list and enter the folder, so both names are found, but
    // removing an entry needs write permission on the folder that holds it.
    writeFile(Q + "locked/DeedLog.txt");
    writeFile(Q + "locked/ActionwordDataStore.sqlite");
    // Bears the same name as a file that cannot be removed. It has to go all the same, which shows
    // that a failure does not end the work for that name.
    writeFile(Q + "sub/DeedLog.txt");
    ::chmod((preferencesFolder() + "/locked").c_str(), 0555);

    // Root may override permission bits, and then both removals would succeed and the test would
    // show nothing, hence the run without that right.
    std::optional<std::string> text = testsupport::runUnprivileged(home(), [this] {
        press(0);
        // Journal lines recorded in the child do not reach the parent's fake, so they are returned
        // as one string and split again below.
        std::string out;
        for (const std::string& line : journal())
            out += line + '\n';
        return out;
    });
    if (!text)
        GTEST_SKIP() << "cannot drop the right to override file permissions here";
    Lines lines;
    for (std::size_t start = 0, end; (end = text->find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text->substr(start, end - start));

    // Two entries of the read-only folder fail, one line each; everything else goes.
    EXPECT_EQ(withErrorsElided(lines), (Lines{Lookup, "log QK6PrefPane: Error detected: <error>", "log QK6PrefPane: Error detected: <error>"}));
    // Only the matching file leaves sub; the emptied folder itself remains.
    EXPECT_EQ(tree(), (Lines{"Library/", "Library/Preferences/", "Library/Preferences/Quillark/", "Library/Preferences/Quillark/locked/",
                          "Library/Preferences/Quillark/locked/ActionwordDataStore.sqlite", "Library/Preferences/Quillark/locked/DeedLog.txt",
                          "Library/Preferences/Quillark/sub/"}));
}

// The lines a run gave in a child process, one to a line of text.
Lines splitLines(const std::string& text)
{
    // Takes the text up to each newline, so "a\nb\n" gives {"a", "b"} and empty text gives an
    // empty list. Anything after the last newline is dropped, which is why joinLines ends its last
    // line with one too.
    Lines lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::string joinLines(const Lines& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + '\n';
    return out;
}

TEST_F(HostDataRemovalFailureTest, AFolderTheWalkMayNotReadIsLoggedByNameOncePerWalk)
{
    struct Case {
        std::int64_t tag;
        // Number of store names behind the tag. Each name has its own walk, and each walk meets
        // the closed folder again and logs it again.
        std::size_t walks;
    };
    for (const Case c : {Case{quillark::RestorePreferenceStore, 1}, Case{quillark::RestoreUserDataStores, 8}}) {
        SCOPED_TRACE(c.tag);
        // Starts each case from an empty folder and journal, so that the second does not count
        // files or lines of the first.
        fs::remove_all(preferencesFolder());
        clearJournal();
        writeFile(Q + "UserSettingsStore.sqlite");
        writeFile(Q + "PairwordDataStore.sqlite");
        // Mode 0 on this folder means that its content can be neither listed nor reached. The
        // equal names beside it show that the walk carries on after the error.
        writeFile(Q + "closed/UserSettingsStore.sqlite");
        writeFile(Q + "closed/PairwordDataStore.sqlite");
        ::chmod((preferencesFolder() + "/closed").c_str(), 0);

        std::optional<std::string> text = testsupport::runUnprivileged(home(), [&] {
            press(c.tag);
            return joinLines(journal());
        });
        ::chmod((preferencesFolder() + "/closed").c_str(), 0755);
        // The skip comes after the mode is restored, so that no path leaves a folder behind that
        // cannot be read. The exists() checks below need to look inside it as well.
        if (!text)
            GTEST_SKIP() << "cannot drop the right to override file permissions here";
        Lines expected{Lookup};
        // Inserts the same line c.walks times: one copy for the preference store, eight for the
        // user data stores. Here the full text counts, as it has to name the folder that could not
        // be read.
        expected.insert(expected.end(), c.walks,
            "log QK6PrefPane: Error detected: Error Domain=NSPOSIXErrorDomain Code=13 \"cannot read folder " +
                preferencesFolder() + "/closed: Permission denied\"");
        EXPECT_EQ(splitLines(*text), expected);
        // Checks the store that belongs to the pressed tag; the other file at this level is
        // outside that action's names.
        EXPECT_FALSE(exists(Q + (c.tag == quillark::RestorePreferenceStore ? "UserSettingsStore.sqlite" : "PairwordDataStore.sqlite")));
        EXPECT_TRUE(exists(Q + "closed/UserSettingsStore.sqlite"));
        EXPECT_TRUE(exists(Q + "closed/PairwordDataStore.sqlite"));
    }
}

class HostDataRemovalMountTest : public PaneFixture {};

// The user's documents, bind-mounted inside the preferences folder, hold files named like
// stores; no restore may touch them.
TEST_F(HostDataRemovalMountTest, AFolderMountedInsideIsNeverEntered)
{
    struct Case {
        const char* what;
        std::int64_t tag;
        std::vector<std::string> mountPoints;  // below the preferences folder
        Lines journal;                         // sorted, with {} for the preferences folder
        Lines left;                            // what the preferences folder holds after
    };
    const std::string cannot = "log QK6PrefPane: Error detected: Error Domain=NSPOSIXErrorDomain Code=18 \"cannot remove {}/";
    // The factory state is one removal of the whole folder, so one refusal is logged and the
    // domain is still dropped. By name, Documents is visible through two mounts and holds two
    // matching files, which makes four refusals; the mount point that is itself named like a store
    // adds a fifth.
    const std::vector<Case> cases = {
        {"factory state", quillark::RestoreFactoryState, {"docs"},
            {"log Preferences Error: Error Domain=NSPOSIXErrorDomain Code=18 \"cannot remove {}/docs: another file system is mounted there\"",
                "removePersistentDomainForName com.orvandel.Quillark", Lookup},
            {"docs"}},
        {"user data stores", quillark::RestoreUserDataStores, {"docs", "ClipcaseDataStore.sqlite"},
            {cannot + "ClipcaseDataStore.sqlite/DeedLog.txt: the way to it crosses into another file system\"",
                cannot + "ClipcaseDataStore.sqlite/PairwordDataStore.sqlite: the way to it crosses into another file system\"",
                cannot + "ClipcaseDataStore.sqlite: another file system is mounted there\"",
                cannot + "docs/DeedLog.txt: the way to it crosses into another file system\"",
                cannot + "docs/PairwordDataStore.sqlite: the way to it crosses into another file system\"",
                Lookup},
            {"ClipcaseDataStore.sqlite", "docs", "other.txt", "sub"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The mounts exist only inside the namespace. Out here the mount points left by the
        // previous case are plain folders, so this does not reach Documents.
        fs::remove_all(preferencesFolder());
        clearJournal();
        writeFile("Documents/PairwordDataStore.sqlite", "mine");
        writeFile("Documents/DeedLog.txt", "mine");
        writeFile("Documents/notes.txt", "mine");
        writeFile(Q + "PairwordDataStore.sqlite");
        writeFile(Q + "sub/DeedLog.txt");
        writeFile(Q + "other.txt");
        // A bind mount needs an existing target. Making the folders before entering the namespace
        // also lets the check of what is left see them afterwards.
        for (const std::string& point : c.mountPoints)
            fs::create_directories(preferencesFolder() + "/" + point);

        std::string whyNot;
        std::optional<std::string> text = testsupport::runInPrivateMountNamespace(
            [&] {
                // Has to come before the press and inside the namespace, or the removal would meet
                // plain empty folders.
                for (const std::string& point : c.mountPoints)
                    testsupport::bindMount(home() + "/Documents", preferencesFolder() + "/" + point);
                press(c.tag);
                Lines lines = journal();
                // A directory walk has no fixed order, so the lines are sorted before they are
                // compared.
                std::sort(lines.begin(), lines.end());
                // Divides the journal from the listing of Documents. Only the journal is sorted at
                // this point; directory_iterator promises no order for the files that follow.
                lines.push_back("--");
                for (const auto& entry : fs::directory_iterator(home() + "/Documents"))
                    lines.push_back(entry.path().filename().string() + " " + testsupport::readFile(entry.path()));
                return joinLines(lines);
            },
            whyNot);
        if (!text)
            GTEST_SKIP() << whyNot;
        Lines expected;
        for (std::string line : c.journal) {
            // The home path is known only at run time, so the expected lines carry {} in its
            // place. Lines without it, such as Lookup, pass unchanged.
            if (auto at = line.find("{}"); at != std::string::npos)
                line.replace(at, 2, preferencesFolder());
            expected.push_back(line);
        }
        expected.push_back("--");
        Lines got = splitLines(*text);
        std::sort(got.begin() + expected.size(), got.end());
        expected.insert(expected.end(), {"DeedLog.txt mine", "PairwordDataStore.sqlite mine", "notes.txt mine"});
        EXPECT_EQ(got, expected);
        // Outside the namespace the mount points are plain folders, left as they were.
        Lines left;
        for (const auto& entry : fs::directory_iterator(preferencesFolder()))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left);
    }
}

class HostDataRemovalRaceTest : public PaneFixture {};

// While a store folder is being removed, another thread keeps swapping one of its subfolders
// for a link to a folder outside, whose files bear the same names. Nothing outside may go.
TEST_F(HostDataRemovalRaceTest, AFolderSwappedForALinkNeverLeadsOutside)
{
    constexpr int Rounds = 30;
    // Many files make the removal of the victim folder last long enough for swaps to land in the
    // middle of it.
    constexpr int Files = 400;
    auto name = [](int i) {
        char text[16];
        std::snprintf(text, sizeof text, "f%03d", i);
        return std::string(text);
    };
    const std::string outside = home() + "/outside";
    // The names equal those in the victim folder. A removal that resolves its path through the
    // link would delete f000 here instead of the one in the store.
    for (int i = 0; i < Files; ++i)
        writeFile("outside/" + name(i), "canary");
    // Gives the same trap one level down, for a removal that descends into a subfolder after the
    // swap.
    writeFile("outside/nested/" + name(0), "canary");

    const std::string store = preferencesFolder() + "/deep/ClipcaseDataStore.sqlite";
    const std::string victim = store + "/victim";
    const std::string stash = store + "/stash";
    for (int round = 0; round < Rounds; ++round) {
        for (int i = 0; i < Files; ++i)
            writeFile(Q + "deep/ClipcaseDataStore.sqlite/victim/" + name(i));
        writeFile(Q + "deep/ClipcaseDataStore.sqlite/victim/nested/" + name(0));

        std::atomic<bool> done{false};
        std::thread swapper([&] {
            while (!done.load()) {
                // Succeeds only while the victim folder exists. Once the removal has taken it, the
                // thread just yields until it is told to stop.
                if (::rename(victim.c_str(), stash.c_str()) == 0) {
                    ::symlink(outside.c_str(), victim.c_str());
                    // Leaves the link in place for a moment, so that the removal has a chance to
                    // run into it.
                    std::this_thread::yield();
                    ::unlink(victim.c_str());
                    ::rename(stash.c_str(), victim.c_str());
                } else {
                    std::this_thread::yield();
                }
            }
        });
        // Tag 7 has no names of its own, so the list set next decides. removeAppData() is called
        // directly, which leaves the button and the search for a running host out of the race.
        m_pane->setRestoreOption(7);
        m_pane->setDbStoresToRemove(std::vector<std::string>{"ClipcaseDataStore.sqlite"});
        m_pane->removeAppData();
        // The thread uses this round's locals and must be joined before they go out of scope.
        // Joining first also means that the checks and the cleanup run with no swap under way.
        done = true;
        swapper.join();

        for (int i = 0; i < Files; ++i)
            ASSERT_TRUE(exists("outside/" + name(i))) << "round " << round << ": outside/" << name(i) << " was removed";
        ASSERT_TRUE(exists("outside/nested/" + name(0))) << "round " << round;
        // A swap can save parts of the store from removal, for example under the stash name; the
        // next round must not inherit them.
        fs::remove_all(preferencesFolder());
    }
}


// A subfolder that the walk has reported is swapped for a link to a folder outside whose
// canaries bear the store names found inside, again and again, each time at another moment of
// the walk. Removals below the preferences folder must never reach the canaries, and only a
// round with a swap may leave a store behind (so most rounds remove everything).
TEST_F(HostDataRemovalRaceTest, AWalkedSubfolderSwappedForALinkNeverLeadsOutside)
{
    constexpr int Rounds = 3000;
    // Rounds 0, 3, 6 up to 2997 have a swap, 1000 of the 3000. The other 2000 must remove every
    // store, which shows that the removal really works.
    constexpr int SwapEvery = 3;
    std::vector<std::string> places;
    for (const char* name : quillark::PreferenceStoreNames) {
        // Each name is placed directly in sub and again in sub/inner, so the walk can be caught at
        // either depth.
        places.push_back(name);
        places.push_back(std::string("inner/") + name);
    }
    for (const std::string& place : places)
        writeFile("outside/" + place, "canary");
    // Creates sub/inner, which the ofstream writes below need, as they make no folders. Its name
    // is no store name, so it stays through all the rounds.
    writeFile(Q + "sub/inner/keep");
    const std::string outside = home() + "/outside";
    const std::string sub = preferencesFolder() + "/sub";
    const std::string away = preferencesFolder() + "/sub.away";

    // The swapper swaps once per round it is given, after a pause that varies, so that the
    // swap lands anywhere in the walk or just after it.
    std::atomic<int> ticket{-1};
    // Last round the swapper has finished, -1 for none. The main thread hands out a round through
    // ticket and waits for the same number here.
    std::atomic<int> swapped{-1};
    // One past the last round number, 2999, so it cannot be mistaken for a round.
    constexpr int Stop = Rounds;
    std::thread swapper([&] {
        // The fixed seed gives the same series of pauses on every run, though the thread
        // scheduling still varies.
        std::minstd_rand random(7);
        for (int seen = -1;;) {
            // Blocks only while ticket still equals seen. A ticket set before this call makes it
            // return at once, so no wake-up is lost.
            ticket.wait(seen);
            seen = ticket.load();
            if (seen == Stop)
                return;
            for (int i = static_cast<int>(random() % 50); i > 0; --i)
                std::this_thread::yield();
            if (::rename(sub.c_str(), away.c_str()) == 0) {
                ::symlink(outside.c_str(), sub.c_str());
                std::this_thread::yield();
                ::unlink(sub.c_str());
                ::rename(away.c_str(), sub.c_str());
            }
            // Set after the real folder is back in place, and also when the rename failed;
            // otherwise the main thread would wait for this round forever.
            swapped = seen;
            swapped.notify_one();
        }
    });
    // Joins at most once: after the join the thread is no longer joinable, and a further call
    // returns early.
    auto stopSwapper = [&] {
        if (!swapper.joinable())
            return;
        ticket = Stop;
        ticket.notify_one();
        swapper.join();
    };
    // Also when a failed assertion or an exception leaves the loop.
    struct Stopper {
        // The guard is declared after the thread and so destroyed before it. A std::thread that is
        // still joinable in its destructor would end the process.
        std::function<void()> stop;
        ~Stopper() { stop(); }
    } stopper{stopSwapper};

    for (int round = 0; round < Rounds; ++round) {
        // Writes through sub, which must be the real folder by now. The wait at the end of a
        // swapping round ensures this; through the link, the writes would recreate lost canaries
        // and hide the failure.
        for (const std::string& place : places)
            std::ofstream(sub + "/" + place) << "x";
        const bool swapping = round % SwapEvery == 0;
        if (swapping) {
            ticket = round;
            ticket.notify_one();
        }
        press(quillark::RestorePreferenceStore);
        // Waits until the swapper has answered this round, so that the checks do not look through
        // the link. Rounds without a swap leave the loop at once.
        for (int last = swapped.load(); swapping && last != round; last = swapped.load())
            swapped.wait(last);

        std::vector<std::string> lost;
        std::vector<std::string> left;
        for (const std::string& place : places) {
            if (!exists("outside/" + place))
                lost.push_back(place);
            if (exists(Q + "sub/" + place))
                left.push_back(place);
        }
        ASSERT_EQ(lost, std::vector<std::string>{}) << "round " << round << ": canaries removed outside";
        // left.front() is evaluated only when the assertion fails, and then left holds at least
        // one place.
        ASSERT_TRUE(swapping || left.empty()) << "round " << round << " had no swap, yet " << left.front() << " stayed";
        clearJournal();
    }
}

}  // namespace
