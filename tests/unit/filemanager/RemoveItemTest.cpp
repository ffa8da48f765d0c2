/*
 * Checks removal through FileManager, by full path and by a path relative to a trusted folder.
 * Each test builds a tree, removes something, and compares both the reported outcome and what is
 * left on disk, so that a removal that goes too far is caught as well as one that stops short. The
 * outcome is folded into a single text holding the error's domain, code and message. Tests that
 * need another user or a mount do the removal in a helper that may use a child process, and check
 * the remaining files afterwards.
 */
#include <platform/FileManager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "RaceKit.h"
#include "RunInMountNamespace.h"
#include "RunUnprivileged.h"
#include "TemporaryFolder.h"

namespace {

using testsupport::TemporaryFolder;

using Listing = std::vector<std::string>;

// Outcome of a removal as one comparable value.
std::string outcome(bool removed, const std::optional<platform::Error>& error)
{
    // An error set on success, or missing on failure, becomes a text of its own, so the
    // comparisons check that the return value and the error agree.
    if (removed)
        return error ? "removed, but error set: " + error->description() : "removed";
    if (!error)
        return "failed without error";
    return error->domain + " " + std::to_string(error->code) + " " + error->localizedDescription;
}

class RemoveItemTest : public ::testing::Test {
protected:
    // Starts with an empty error on each call, so nothing is carried over from an earlier removal.
    std::string remove(const std::string& path) const
    {
        std::optional<platform::Error> error;
        bool removed = files.removeItemAtPath(path, &error);
        return outcome(removed, error);
    }
    // Takes the item first and the folder second, like the method it calls.
    std::string removeBelow(const std::string& relative, const std::string& folder) const
    {
        std::optional<platform::Error> error;
        bool removed = files.removeItemAtPathBelowFolder(relative, folder, &error);
        return outcome(removed, error);
    }

    TemporaryFolder temp;
    platform::FileManager files;
};

TEST_F(RemoveItemTest, RemovesEachKindOfItemAndNothingElse)
{
    // build fills a fresh folder, target is the path to remove in it, and left is the complete
    // sorted listing expected afterwards.
    struct Case {
        const char* what;
        std::function<void(const TemporaryFolder&)> build;
        std::string target;
        Listing left;
    };
    // A bystander beside the item. Several cases link to it, so following a link would show as a
    // missing keep or keep/file.
    auto keep = [](const TemporaryFolder& t) {
        t.makeFolder("keep");
        t.writeFile("keep/file");
    };
    // Trailing separators do not change which item is meant. For "item/" on a link this matters
    // most: ordinary path lookup would go through the link to keep, yet only the link may go.
    const std::vector<Case> cases = {
        {"file", [&](const TemporaryFolder& t) { keep(t); t.writeFile("item"); }, "item",
         {"keep", "keep/file"}},
        {"empty folder", [&](const TemporaryFolder& t) { keep(t); t.makeFolder("item"); }, "item",
         {"keep", "keep/file"}},
        {"folder tree with hidden entries",
         [&](const TemporaryFolder& t) {
             keep(t);
             t.makeFolder("item");
             t.writeFile("item/.hidden");
             t.makeFolder("item/.git");
             t.makeFolder("item/a");
             t.makeFolder("item/a/b");
             t.writeFile("item/a/b/c");
             t.makeLink("../../keep", "item/a/b/up");
         },
         "item", {"keep", "keep/file"}},
        {"folder given with trailing separators",
         [&](const TemporaryFolder& t) { keep(t); t.makeFolder("item"); t.writeFile("item/x"); }, "item//",
         {"keep", "keep/file"}},
        {"link to a file", [&](const TemporaryFolder& t) { keep(t); t.makeLink(t / "keep/file", "item"); },
         "item", {"keep", "keep/file"}},
        {"link to a folder", [&](const TemporaryFolder& t) { keep(t); t.makeLink(t / "keep", "item"); },
         "item", {"keep", "keep/file"}},
        {"link to a folder, named with a trailing separator",
         [&](const TemporaryFolder& t) { keep(t); t.makeLink(t / "keep", "item"); }, "item/",
         {"keep", "keep/file"}},
        {"dangling link", [&](const TemporaryFolder& t) { keep(t); t.makeLink(t / "nowhere", "item"); },
         "item", {"keep", "keep/file"}},
        {"folder holding links to outside",
         [&](const TemporaryFolder& t) {
             keep(t);
             t.makeFolder("item");
             // Links inside a removed tree are removed as entries, while the folder and the file
             // they lead to stay.
             t.makeLink(t / "keep", "item/folder-link");
             t.makeLink(t / "keep/file", "item/file-link");
         },
         "item", {"keep", "keep/file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryFolder fresh;
        c.build(fresh);
        std::optional<platform::Error> error;
        bool removed = files.removeItemAtPath(fresh / c.target, &error);
        EXPECT_EQ(outcome(removed, error), "removed");
        // The whole folder is listed, so both leftovers of the item and damage beside it fail the
        // case.
        EXPECT_EQ(fresh.listing(), c.left);
    }
}

TEST_F(RemoveItemTest, ReportsWhyAndWhereWhenNothingCanBeRemoved)
{
    temp.writeFile("file");
    temp.makeFolder("folder");
    struct Case {
        std::string path;
        std::string expected;
    };
    // The message repeats the path as it was given, and the code and text give the reason.
    // "folder/.." names the temporary folder itself, so it must be refused and not resolved, or
    // everything in there would go.
    const std::vector<Case> cases = {
        {temp / "missing",
         "NSPOSIXErrorDomain 2 cannot remove " + (temp / "missing") + ": No such file or directory"},
        {temp / "missing/child",
         "NSPOSIXErrorDomain 2 cannot remove " + (temp / "missing/child") + ": No such file or directory"},
        {temp / "file/child",
         "NSPOSIXErrorDomain 20 cannot remove " + (temp / "file/child") + ": Not a directory"},
        {"", "NSPOSIXErrorDomain 2 cannot remove : No such file or directory"},
        {temp / "folder/..",
         "NSPOSIXErrorDomain 22 cannot remove " + (temp / "folder/..") + ": Invalid argument"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(remove(c.path), c.expected);
    }
    EXPECT_EQ(temp.listing(), (Listing{"file", "folder"}));
    // The error argument may be null; the return value alone then tells of the failure.
    EXPECT_FALSE(files.removeItemAtPath(temp / "missing", nullptr));
}

TEST_F(RemoveItemTest, RemovesWhatItCanAndReportsTheFirstFailure)
{
    struct Case {
        const char* what;
        unsigned mode;  // of tree/locked
        std::string failed;
    };
    // With 0555 the folder can be listed but not changed, so the failure belongs to the entry in
    // it. With 0 it cannot even be listed, so the failure belongs to the folder itself.
    const std::vector<Case> cases = {
        {"entry of a folder without write permission", 0555, "tree/locked/inner.txt"},
        {"folder that may not be read", 0, "tree/locked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryFolder fresh;
        fresh.makeFolder("tree");
        fresh.writeFile("tree/a.txt");
        fresh.makeFolder("tree/locked");
        fresh.writeFile("tree/locked/inner.txt");
        fresh.makeFolder("tree/open");
        fresh.makeFolder("tree/open/deep");
        fresh.writeFile("tree/open/deep/f");
        fresh.writeFile("tree/z.txt");
        // Comes last, as an ordinary user could not fill the folder once it is locked.
        fresh.setMode("tree/locked", c.mode);

        // The child changes the same files on disk, so what it removed can be checked here after
        // it has ended.
        std::optional<std::string> result = testsupport::runUnprivileged(fresh.path(), [&] { return remove(fresh / "tree"); });
        if (!result)
            GTEST_SKIP() << "running as root and unable to switch to user nobody, so permissions do not apply";
        // The parents cannot be removed either, since they are not empty, but the message must
        // name the first cause and not those later failures.
        EXPECT_EQ(*result, "NSPOSIXErrorDomain 13 cannot remove " + (fresh / c.failed) +
                               ": Permission denied");
        // Needed before listing: a folder that cannot be opened is listed without its contents, so
        // inner.txt would seem to be gone.
        fresh.setMode("tree/locked", 0755);
        // a.txt, z.txt and the whole of open are gone, so the failure did not stop the rest of the
        // removal.
        EXPECT_EQ(fresh.listing(), (Listing{"tree", "tree/locked", "tree/locked/inner.txt"}));
    }
}

TEST_F(RemoveItemTest, RemovesATreeDeeperThanPathMaxWithFewDescriptors)
{
    temp.makeFolder("deep");
    temp.makeChain("deep", 2000);
    // Stands next to the tree, to show that the removal ends at the folder it was given.
    temp.writeFile("beside");
    std::string result;
    // Only the removal runs under the low descriptor limit; the checks come after it.
    racekit::withFewDescriptors([&] { result = remove(temp / "deep"); });
    EXPECT_EQ(result, "removed");
    EXPECT_EQ(temp.listing(), (Listing{"beside"}));
}

TEST_F(RemoveItemTest, NeverFollowsAFolderSwappedForALinkMidWalk)
{
    // Repeated because a single round may miss the moment in which a swap does harm.
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TemporaryFolder fresh;
        racekit::buildTrees(fresh);
        // Taken before the swapping starts, as the state that must hold after each removal.
        const Listing outside = fresh.listing("outside");
        racekit::whileSwapping(fresh, [&] {
            std::optional<platform::Error> ignored;  // losing the race may fail the removal
            files.removeItemAtPath(fresh / "tree", &ignored);
        });
        ASSERT_EQ(fresh.listing("outside"), outside);
        // Whatever the swapping left behind goes too, and still not through the link.
        if (fresh.has("tree")) {
            // Nothing is swapped any more, so this time the removal has to succeed completely.
            EXPECT_EQ(remove(fresh / "tree"), "removed");
        }
        ASSERT_EQ(fresh.listing("outside"), outside);
        ASSERT_FALSE(fresh.has("tree"));
    }
}

TEST_F(RemoveItemTest, RemovesBelowAFolderOnlyWhatItReachesWithoutALink)
{
    // The folder is reached through a link of the user's own; below it nothing is.
    auto build = [](const TemporaryFolder& t) {
        // Holds the same names as the folder under test, item and sub/item, so a path that slipped
        // through the link hop would find something to remove.
        t.makeFolder("outside");
        t.writeFile("outside/item");
        t.makeFolder("outside/sub");
        t.writeFile("outside/sub/item");
        t.makeFolder("real");
        t.makeLink(t / "real", "library");
        t.makeFolder("real/prefs");
        t.writeFile("real/prefs/item");
        t.makeFolder("real/prefs/sub");
        t.writeFile("real/prefs/sub/item");
        t.writeFile("real/prefs/sub/other");
        t.makeFolder("real/prefs/store");
        t.makeFolder("real/prefs/store/inner");
        t.writeFile("real/prefs/store/inner/f");
        // Sits deep in a tree that is removed whole: the link goes with it, and outside/sub keeps
        // its item.
        t.makeLink(t / "outside/sub", "real/prefs/store/inner/out");
        t.makeLink(t / "outside", "real/prefs/hop");
        t.writeFile("real/prefs/file");
    };
    // gone lists the paths that must disappear, written from the top of the temporary folder; when
    // it is empty, nothing may change.
    struct Case {
        std::string relative;
        std::string expected;  // with {} for the folder
        std::vector<std::string> gone;
    };
    const std::string cannot = "NSPOSIXErrorDomain ";
    // A link may be the item itself, as "hop" is, but not a step on the way, as in "hop/item".
    // Paths with "..", ".", empty components or a slash at either end are refused before anything
    // is touched, even "sub/../item", which would lead to an existing file.
    const std::vector<Case> cases = {
        {"item", "removed", {"real/prefs/item"}},
        {"sub/item", "removed", {"real/prefs/sub/item"}},
        {"store", "removed",
         {"real/prefs/store", "real/prefs/store/inner", "real/prefs/store/inner/f", "real/prefs/store/inner/out"}},
        {"hop", "removed", {"real/prefs/hop"}},
        {"hop/item", cannot + "40 cannot remove {}/hop/item: a folder on the way to it is a symbolic link, which is not followed", {}},
        {"hop/sub/item", cannot + "40 cannot remove {}/hop/sub/item: a folder on the way to it is a symbolic link, which is not followed", {}},
        {"file/item", cannot + "20 cannot remove {}/file/item: a folder on the way to it is no longer a folder", {}},
        {"missing", cannot + "2 cannot remove {}/missing: No such file or directory", {}},
        {"missing/item", cannot + "2 cannot remove {}/missing/item: No such file or directory", {}},
        {"", cannot + "22 cannot remove {}: Invalid argument", {}},
        {"../outside/item", cannot + "22 cannot remove {}/../outside/item: Invalid argument", {}},
        {"sub/../item", cannot + "22 cannot remove {}/sub/../item: Invalid argument", {}},
        {"sub/.", cannot + "22 cannot remove {}/sub/.: Invalid argument", {}},
        {"sub//item", cannot + "22 cannot remove {}/sub//item: Invalid argument", {}},
        {"/item", cannot + "22 cannot remove {}//item: Invalid argument", {}},
        {"sub/", cannot + "22 cannot remove {}/sub/: Invalid argument", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        TemporaryFolder fresh;
        build(fresh);
        // Goes through the link library, while the listing shows the same files under real,
        // because it does not enter links.
        const std::string folder = fresh / "library/prefs";
        Listing expected;
        for (const std::string& entry : fresh.listing()) {
            // Filters the listing made before the removal. It is sorted and filtering keeps the
            // order, so it can be compared directly with the listing made afterwards.
            if (std::find(c.gone.begin(), c.gone.end(), entry) == c.gone.end())
                expected.push_back(entry);
        }
        std::string message = c.expected;
        // The folder differs for each case, so it is filled in here. "{}/hop/item" becomes the
        // folder's path followed by "/hop/item"; for the relative path "/item" the message keeps
        // both slashes.
        if (auto at = message.find("{}"); at != std::string::npos)
            message.replace(at, 2, folder);
        EXPECT_EQ(removeBelow(c.relative, folder), message);
        EXPECT_EQ(fresh.listing(), expected);
    }
    // A missing folder is reported like a missing item, with the two paths joined in the message.
    EXPECT_EQ(removeBelow("item", temp / "nowhere"),
        "NSPOSIXErrorDomain 2 cannot remove " + (temp / "nowhere/item") + ": No such file or directory");
}

TEST_F(RemoveItemTest, RemovesBelowAFolderAtADepthBeyondPathMax)
{
    temp.makeFolder("prefs");
    temp.makeFolder("prefs/deep");
    temp.makeChain("prefs/deep", 2100);
    // Leads to folder 2,099 of the chain in 4,202 characters, more than one system call accepts as
    // a path.
    std::string last = "deep";
    for (int i = 0; i < 2099; ++i)
        last += "/d";
    // First a single file far down, then the chain from its first "d" on.
    EXPECT_EQ(removeBelow(last + "/f", temp / "prefs"), "removed");
    EXPECT_EQ(removeBelow("deep/d", temp / "prefs"), "removed");
    // The "f" directly in deep lies beside the removed "d", not below it, so it stays.
    EXPECT_EQ(temp.listing(), (Listing{"prefs", "prefs/deep", "prefs/deep/f"}));
}

TEST_F(RemoveItemTest, NeverRemovesAnythingOnAnotherFileSystem)
{
    // remove gets the path of prefs as the child sees it, mountPoint is the folder in prefs that
    // documents is mounted on, and prefsLeft is what remains of prefs once the mount is gone.
    struct Case {
        const char* what;
        std::function<std::string(const std::string& prefs)> remove;
        std::string mountPoint;
        std::string expected;  // with {} for the preferences folder
        Listing prefsLeft;
    };
    const std::string cannot = "NSPOSIXErrorDomain 18 cannot remove {}/";
    // Removal takes what lies outside the mount and stops at it. In the first case a, docs and
    // sub/f go, while sub/docs and its parent stay. In the second only sub/f goes. In the last two
    // the target is the mount or lies behind it, so nothing goes.
    const std::vector<Case> cases = {
        {"the whole folder", [&](const std::string& prefs) { return remove(prefs); }, "sub/docs",
         cannot + "sub/docs: another file system is mounted there", {"sub", "sub/docs"}},
        {"a folder holding a mount point", [&](const std::string& prefs) { return removeBelow("sub", prefs); },
         "sub/docs", cannot + "sub/docs: another file system is mounted there", {"a", "a/f", "docs", "sub", "sub/docs"}},
        {"the mount point itself", [&](const std::string& prefs) { return removeBelow("docs", prefs); }, "docs",
         cannot + "docs: another file system is mounted there", {"a", "a/f", "docs", "sub", "sub/docs", "sub/f"}},
        {"an item inside the mount", [&](const std::string& prefs) { return removeBelow("docs/item", prefs); },
         "docs", cannot + "docs/item: the way to it crosses into another file system",
         {"a", "a/f", "docs", "sub", "sub/docs", "sub/f"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryFolder fresh;
        fresh.makeFolder("documents");
        fresh.writeFile("documents/item");
        fresh.makeFolder("documents/inner");
        fresh.writeFile("documents/inner/keep");
        fresh.makeFolder("prefs");
        fresh.makeFolder("prefs/a");
        fresh.writeFile("prefs/a/f");
        fresh.makeFolder("prefs/docs");
        fresh.makeFolder("prefs/sub");
        fresh.writeFile("prefs/sub/f");
        fresh.makeFolder("prefs/sub/docs");
        std::string whyNot;
        std::optional<std::string> text = testsupport::runInPrivateMountNamespace(
            [&] {
                // Makes documents appear inside prefs, for example at prefs/sub/docs. Both lie in
                // the same temporary folder, so the device number is the same on either side of
                // the mount.
                testsupport::bindMount(fresh / "documents", fresh / ("prefs/" + c.mountPoint));
                std::string out = c.remove(fresh / "prefs") + "\n";
                // Lists documents at its own path, where a removal that went through the mount
                // would show as missing entries.
                for (const std::string& entry : fresh.listing("documents"))
                    out += entry + " ";
                return out;
            },
            whyNot);
        // Ends the whole test at the first case, as the later ones need the same rights.
        if (!text)
            GTEST_SKIP() << whyNot;
        std::string expected = c.expected;
        // Each expected text contains the placeholder, so find always gives a valid position here.
        expected.replace(expected.find("{}"), 2, fresh / "prefs");
        // The outcome and the untouched contents of documents are compared together, as one text
        // from the child.
        EXPECT_EQ(*text, expected + "\ninner inner/keep item ");
        // Outside the namespace the mount points are plain empty folders.
        EXPECT_EQ(fresh.listing("prefs"), c.prefsLeft);
    }
}

}  // namespace
