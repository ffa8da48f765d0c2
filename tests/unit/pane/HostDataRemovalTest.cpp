/*
 * Presses the restore actions against real files under home() and checks which entries go, what is
 * logged and whether the preferences domain survives. The parameterized cases compare the tree
 * before and after one press. Two further tests cover entries that cannot be deleted and a
 * subfolder that is swapped for a link during the removal. No host is running in these tests, so
 * removal happens within the call itself, without a sheet or a wait.
 */
#include "PaneFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <set>
#include <thread>

#include "RunUnprivileged.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

const std::string Lookup = "runningApplicationsWithBundleIdentifier com.orvandel.Quillark -> 0";
// Ends in a slash so that entry names can be appended. Where the folder itself is meant, the last
// character is cut off with substr.
const std::string Q = "Library/Preferences/Quillark/";

// Full builds the whole fixture, Missing leaves the folder out, and IsAFile puts a regular file
// where the folder should be.
enum class Folder { Full, Missing, IsAFile };

struct RemovalCase {
    const char* name;
    std::int64_t tag;
    // With nullopt the pane's list is left as it is, whereas an empty vector is set as a list
    // without names.
    std::optional<std::vector<std::string>> listBefore;
    Folder folder;
    std::set<std::string> removed;  // entries (relative to HOME) that go, with all they hold
    Lines journal;
    bool domainRemoved;
};

// GoogleTest finds this by argument lookup and prints the case name; otherwise it would dump the
// struct's raw bytes on a failure.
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
        writeFile(Q + "PairwordDataStore.sqlite-wal");
        // Differs from a store name only in case and must stay, as must the -wal file above and
        // Old_DeedLog.txt below: a name has to match in full.
        writeFile(Q + "pairworddatastore.sqlite");
        writeFile(Q + "UserSettingsStore.sqlite");
        writeFile(Q + "sub/ActionwordDataStore.sqlite");
        writeFile(Q + "sub/UserSettingsStore.sqlite");
        writeFile(Q + "sub/deeper/DeedLog.txt");
        writeFile(Q + "sub/deeper/Old_DeedLog.txt");
        writeFile(Q + "sub/deeper/UserGuess.txt");
        writeFile(Q + ".hidden/SoundSpellUser.dat");
        // When the folder's own name is listed, it goes with all its contents. When only
        // DeedLog.txt is listed, the inner file goes and notes.txt stays.
        writeFile(Q + "ClipcaseDataStore.sqlite/inner/notes.txt");
        writeFile(Q + "ClipcaseDataStore.sqlite/inner/DeedLog.txt");
        writeFile("outside/dictionary.txt");
        writeFile("outside/dir/userRespells.txt");
        writeFile("outside/dir/PairwordDataStore.sqlite");
        // This link bears a listed name, so the link goes and its target stays. The next link has
        // an unlisted name but leads to a folder with a matching file, which must not be reached
        // through it.
        makeLink(Q + "ovUserDictionary.txt", home() + "/outside/dictionary.txt");
        makeLink(Q + "linked", home() + "/outside/dir");
    }
};

TEST_P(HostDataRemovalTest, RemovesWhatTheActionNames)
{
    const RemovalCase& c = GetParam();
    if (c.folder != Folder::Missing)
        makeFixture();
    if (c.folder == Folder::IsAFile) {
        fs::remove_all(preferencesFolder());
        writeFile(Q.substr(0, Q.size() - 1));
    }
    // Written for every case, so Library/Preferences exists even when the Quillark folder is
    // missing. No case may remove it.
    writeFile("Library/Preferences/keep-me.plist");
    fake().fakeUserDefaults().domain("com.orvandel.Quillark")["k"] = platform::PropertyList("v");
    if (c.listBefore)
        m_pane->setDbStoresToRemove(c.listBefore);
    // Taken after all the setup, so that any difference later comes from the press alone.
    const auto before = tree();

    press(c.tag);

    std::vector<std::string> expected;
    for (const std::string& entry : before) {
        bool gone = false;
        // An entry goes if it is the removed path, lies below it, or is a link listed as "path ->
        // target". The separators matter: removing PairwordDataStore.sqlite must not match
        // PairwordDataStore.sqlite-wal, which merely begins with the same text.
        for (const std::string& removed : c.removed)
            gone = gone || entry == removed || entry.rfind(removed + "/", 0) == 0 || entry.rfind(removed + " -> ", 0) == 0;
        if (!gone)
            expected.push_back(entry);
    }
    EXPECT_EQ(tree(), expected);
    EXPECT_EQ(withErrorsElided(journal()), c.journal);
    EXPECT_EQ(fake().fakeUserDefaults().hasDomain("com.orvandel.Quillark"), !c.domainRemoved);
}

const std::vector<std::string> OneName{"DeedLog.txt"};

// Tag 2 drops the whole folder and the defaults domain, even if a one-name list is held, and a
// missing folder costs one log line without stopping the domain's removal. Tag 7 works from the
// list held, so no list and an empty list both remove nothing. For tag 0 a missing folder is
// silent, but a file in its place logs the enumerator line eight times.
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
    // Deleting an entry needs write permission on its parent folder, so both files in here will
    // stay once the mode is 0555.
    writeFile(Q + "locked/DeedLog.txt");
    writeFile(Q + "locked/ActionwordDataStore.sqlite");
    writeFile(Q + "sub/DeedLog.txt");
    ::chmod((preferencesFolder() + "/locked").c_str(), 0555);

    // A privileged user would bypass the mode bits, so the press runs without that right. The
    // journal is passed back as one string with a newline after each line.
    std::optional<std::string> text = testsupport::runUnprivileged(home(), [this] {
        press(0);
        std::string out;
        for (const std::string& line : journal())
            out += line + '\n';
        return out;
    });
    if (!text)
        GTEST_SKIP() << "cannot drop the right to override file permissions here";
    Lines lines;
    // Cuts the text at each newline: "a\nb\n" gives "a" and "b", with no empty line at the end.
    for (std::size_t start = 0, end; (end = text->find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text->substr(start, end - start));

    // Two entries of the read-only folder fail, one line each; everything else goes.
    EXPECT_EQ(withErrorsElided(lines), (Lines{Lookup, "log QK6PrefPane: Error detected: <error>", "log QK6PrefPane: Error detected: <error>"}));
    // The sub folder is left empty but still there, since only the matching file in it was to go.
    EXPECT_EQ(tree(), (Lines{"Library/", "Library/Preferences/", "Library/Preferences/Quillark/", "Library/Preferences/Quillark/locked/",
                          "Library/Preferences/Quillark/locked/ActionwordDataStore.sqlite", "Library/Preferences/Quillark/locked/DeedLog.txt",
                          "Library/Preferences/Quillark/sub/"}));
}

class HostDataRemovalRaceTest : public PaneFixture {};

// While a store folder is being removed, another thread keeps swapping one of its subfolders
// for a link to a folder outside, whose files bear the same names. Nothing outside may go.
TEST_F(HostDataRemovalRaceTest, AFolderSwappedForALinkNeverLeadsOutside)
{
    constexpr int Rounds = 30;
    constexpr int Files = 400;
    auto name = [](int i) {
        char text[16];
        // Gives f000 to f399 for the indexes used, well within the 16 bytes.
        std::snprintf(text, sizeof text, "f%03d", i);
        return std::string(text);
    };
    const std::string outside = home() + "/outside";
    // Same names as in the victim folder, so a removal that followed the link would delete these
    // files and be noticed.
    for (int i = 0; i < Files; ++i)
        writeFile("outside/" + name(i), "canary");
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
                // One swap moves the real folder aside, puts the link in its place, yields, then
                // undoes both. Once the removal has taken the folder, rename fails and the thread
                // just yields until done is set.
                if (::rename(victim.c_str(), stash.c_str()) == 0) {
                    ::symlink(outside.c_str(), victim.c_str());
                    std::this_thread::yield();
                    ::unlink(victim.c_str());
                    ::rename(stash.c_str(), victim.c_str());
                } else {
                    std::this_thread::yield();
                }
            }
        });
        // Tag 7 keeps the removal to the list set on the next line, so just the store folder is
        // the target.
        m_pane->setRestoreOption(7);
        m_pane->setDbStoresToRemove(std::vector<std::string>{"ClipcaseDataStore.sqlite"});
        m_pane->removeAppData();
        // Must come before join, as the swapper's loop ends on nothing else.
        done = true;
        swapper.join();

        for (int i = 0; i < Files; ++i)
            ASSERT_TRUE(exists("outside/" + name(i))) << "round " << round << ": outside/" << name(i) << " was removed";
        ASSERT_TRUE(exists("outside/nested/" + name(0))) << "round " << round;
        // A round may leave a stash folder or a link behind, so the next one starts afresh.
        // remove_all deletes a link itself and does not follow it, so the outside files survive
        // this too.
        fs::remove_all(preferencesFolder());
    }
}

}  // namespace
