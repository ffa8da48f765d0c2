/*
 * Checks removeItemAtPath on real temporary folders: what goes, what stays and which error comes
 * back. The returned flag and the optional error are folded into one string, so a single
 * comparison covers both, and a listing then shows what is left on disk. Table cases that remove
 * something get a folder of their own, so leftovers of one cannot affect the next. The last two
 * tests run the removal under the RaceKit helpers, with few descriptors and with a folder being
 * exchanged for a link.
 */
#include <platform/FileManager.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "RaceKit.h"
#include "RunUnprivileged.h"
#include "TemporaryFolder.h"

namespace {

using testsupport::TemporaryFolder;

using Listing = std::vector<std::string>;

// Outcome of a removal as one comparable value.
std::string outcome(bool removed, const std::optional<platform::Error>& error)
{
    // A flag and an error that contradict each other get a text of their own, so such a result
    // cannot pass for "removed" or for a proper failure.
    if (removed)
        return error ? "removed, but error set: " + error->description() : "removed";
    if (!error)
        return "failed without error";
    return error->domain + " " + std::to_string(error->code) + " " + error->localizedDescription;
}

class RemoveItemTest : public ::testing::Test {
protected:
    std::string remove(const std::string& path) const
    {
        // The error starts empty, so one that was set although the removal succeeded shows up in
        // the outcome.
        std::optional<platform::Error> error;
        bool removed = files.removeItemAtPath(path, &error);
        return outcome(removed, error);
    }

    TemporaryFolder temp;
    platform::FileManager files;
};

TEST_F(RemoveItemTest, RemovesEachKindOfItemAndNothingElse)
{
    // build creates the tree, target is the path to remove relative to the fresh folder, and left
    // is the full sorted listing expected afterwards.
    struct Case {
        const char* what;
        std::function<void(const TemporaryFolder&)> build;
        std::string target;
        Listing left;
    };
    // The bystander of every case and the target of several links: a removal that followed such a
    // link would take keep/file with it, and the listing would show the loss.
    auto keep = [](const TemporaryFolder& t) {
        t.makeFolder("keep");
        t.writeFile("keep/file");
    };
    // The spelling of the target matters too. By the usual path rules "item/" resolves a link to
    // the folder behind it, yet the case expects the link itself to go and keep to stay.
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
    // The codes are the errno values ENOENT (2), ENOTDIR (20) and EINVAL (22). A missing parent
    // reports the full path asked for, not the parent, and the empty path leaves nothing between
    // "remove " and the colon.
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
    // The refused "folder/.." would have meant the whole temporary folder, so both items still
    // being there matters as much as the error text.
    EXPECT_EQ(temp.listing(), (Listing{"file", "folder"}));
    // The error argument is optional: with a null pointer the failure is told by the return value
    // alone.
    EXPECT_FALSE(files.removeItemAtPath(temp / "missing", nullptr));
}

TEST_F(RemoveItemTest, RemovesWhatItCanAndReportsTheFirstFailure)
{
    struct Case {
        const char* what;
        unsigned mode;  // of tree/locked
        std::string failed;
    };
    // With 0555 the folder can be listed, but unlinking inner.txt needs write permission on its
    // parent, so the error names the file. With 0 the folder cannot even be opened, so the error
    // names the folder.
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
        // The mode comes last because inner.txt could not be created in a locked folder by an
        // ordinary user.
        fresh.setMode("tree/locked", c.mode);

        // Root is not held back by permission bits, so the removal has to run as another user for
        // the failure to occur at all.
        std::optional<std::string> result = testsupport::runUnprivileged(fresh.path(), [&] { return remove(fresh / "tree"); });
        if (!result)
            GTEST_SKIP() << "running as root and unable to switch to user nobody, so permissions do not apply";
        // Code 13 is EACCES. The folders above inner.txt stay non-empty and cannot be removed
        // either, but those later failures must not replace the first one.
        EXPECT_EQ(*result, "NSPOSIXErrorDomain 13 cannot remove " + (fresh / c.failed) +
                               ": Permission denied");
        // An ordinary user cannot read a folder with mode 0, so it is unlocked before the listing
        // looks for inner.txt.
        fresh.setMode("tree/locked", 0755);
        EXPECT_EQ(fresh.listing(), (Listing{"tree", "tree/locked", "tree/locked/inner.txt"}));
    }
}

TEST_F(RemoveItemTest, RemovesATreeDeeperThanPathMaxWithFewDescriptors)
{
    temp.makeFolder("deep");
    temp.makeChain("deep", 2000);
    temp.writeFile("beside");
    std::string result;
    // Only the removal runs under the lowered limit. It leaves roughly 48 free descriptors for
    // 2000 levels, so a walk that kept one open per level would run out.
    racekit::withFewDescriptors([&] { result = remove(temp / "deep"); });
    EXPECT_EQ(result, "removed");
    EXPECT_EQ(temp.listing(), (Listing{"beside"}));
}

TEST_F(RemoveItemTest, NeverFollowsAFolderSwappedForALinkMidWalk)
{
    // Whether the link is in place at the critical moment depends on thread timing, so the race is
    // run many times, each on a new tree.
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TemporaryFolder fresh;
        racekit::buildTrees(fresh);
        // Taken before the swapper starts, this is the reference for both later checks; a single
        // entry missing from outside means the removal went through the link.
        const Listing outside = fresh.listing("outside");
        racekit::whileSwapping(fresh, [&] {
            std::optional<platform::Error> ignored;  // losing the race may fail the removal
            files.removeItemAtPath(fresh / "tree", &ignored);
        });
        ASSERT_EQ(fresh.listing("outside"), outside);
        // Whatever the swapping left behind goes too, and still not through the link.
        if (fresh.has("tree")) {
            // The swapper has been joined by now, so unlike the removal above this one has no race
            // to lose and must succeed.
            EXPECT_EQ(remove(fresh / "tree"), "removed");
        }
        ASSERT_EQ(fresh.listing("outside"), outside);
        ASSERT_FALSE(fresh.has("tree"));
    }
}

}  // namespace
