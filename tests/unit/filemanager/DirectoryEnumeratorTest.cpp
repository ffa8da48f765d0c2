/*
 * Checks the folder walk that FileManager hands out: what it reports and in which order, how it
 * treats links and folders it may not read, and how it copes with a tree that changes underneath
 * it. Most tests build a tree in the fixture's temporary folder, collect a walk into a list and
 * compare it sorted, since the order among siblings is not fixed. Permission tests do the walk
 * through runUnprivileged and bring the result back as text, because it may run in a child
 * process.
 */
#include <platform/FileManager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RaceKit.h"
#include "RunUnprivileged.h"
#include "TemporaryFolder.h"

namespace {

using testsupport::TemporaryFolder;

using Listing = std::vector<std::string>;

// A path without a slash is its own last component: "a/b" gives "b", and "b" gives "b".
std::string lastComponent(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

class DirectoryEnumeratorTest : public ::testing::Test {
protected:
    // Every entry of a whole walk, in walk order; "null" when no walk was obtained.
    Listing walk(const std::string& path) const
    {
        auto walker = files.enumeratorAtPath(path);
        // Keeps "no walk" apart from the walk of an empty folder, which gives an empty list.
        if (!walker)
            return {"null"};
        Listing seen;
        while (auto next = walker->nextObject())
            seen.push_back(*next);
        return seen;
    }

    TemporaryFolder temp;
    platform::FileManager files;
};

TEST_F(DirectoryEnumeratorTest, ReportsEveryEntryOnceFoldersFirstWithoutEnteringLinks)
{
    temp.makeFolder("outside");
    // Lies behind folder-link only, so it would show up if the walk entered links.
    temp.writeFile("outside/not-below");
    temp.makeFolder("top");
    temp.writeFile("top/.hidden");
    temp.makeFolder("top/a");
    temp.makeFolder("top/a/.git");
    temp.writeFile("top/a/.git/config");
    temp.makeFolder("top/a/b");
    temp.writeFile("top/a/b/c.txt");
    temp.makeFolder("top/empty");
    temp.makeLink(temp / "outside", "top/folder-link");
    temp.makeLink("a/b/c.txt", "top/file-link");
    temp.writeFile("top/z.txt");

    Listing seen = walk(temp / "top");
    Listing sorted = seen;
    std::sort(sorted.begin(), sorted.end());
    // The comparison covers duplicates as well: an entry reported twice would make the lists
    // differ.
    EXPECT_EQ(sorted, (Listing{".hidden", "a", "a/.git", "a/.git/config", "a/b", "a/b/c.txt", "empty",
                               "file-link", "folder-link", "z.txt"}));
    // Depth first: each folder comes right before the whole of what it holds.
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // The slash keeps a sibling such as "ab" from counting as part of "a".
        const std::string prefix = seen[i] + "/";
        // Moves to the first entry after the block that belongs to seen[i]. For "a", "a/b",
        // "a/b/c.txt", "z.txt" and i = 0 it stops at 3; nothing from there on, and nothing before
        // i, may start with "a/".
        std::size_t end = i + 1;
        while (end < seen.size() && seen[end].starts_with(prefix))
            ++end;
        for (std::size_t k = end; k < seen.size(); ++k)
            EXPECT_FALSE(seen[k].starts_with(prefix)) << seen[k] << " after the block of " << seen[i];
        for (std::size_t k = 0; k < i; ++k)
            EXPECT_FALSE(seen[k].starts_with(prefix)) << seen[k] << " before " << seen[i];
    }
    // A finished walk stays finished.
    auto walker = files.enumeratorAtPath(temp / "top/empty");
    ASSERT_TRUE(walker);
    // An empty folder gives a walker that is at its end from the first call, and asking again must
    // not change that.
    EXPECT_EQ(walker->nextObject(), std::nullopt);
    EXPECT_EQ(walker->nextObject(), std::nullopt);
}

TEST_F(DirectoryEnumeratorTest, GivesNoWalkOfWhatIsNotAnOpenableFolder)
{
    temp.writeFile("file");
    temp.makeLink(temp / "nowhere", "dangling");
    // The last path is the empty string, which must not be taken for the current folder.
    for (const std::string& path : {temp / "missing", temp / "file", temp / "dangling", std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(walk(path), (Listing{"null"}));
    }
}

TEST_F(DirectoryEnumeratorTest, SkipsFoldersItMayNotReadAndRefusesOneAtTheTop)
{
    temp.makeFolder("top");
    temp.writeFile("top/a");
    temp.makeFolder("top/closed");
    temp.writeFile("top/closed/secret");
    temp.writeFile("top/z");
    // Set after the contents are made, since mode 0 shuts out the owner too. For the same reason
    // the folder stays closed once the tree belongs to nobody.
    temp.setMode("top/closed", 0);

    std::optional<std::string> result = testsupport::runUnprivileged(temp.path(), [&] {
        std::string text;
        // The same closed folder is met in two roles: below the top it is listed and passed over,
        // as the top it gives no walk at all.
        for (const std::string& path : {temp / "top", temp / "top/closed"}) {
            Listing seen = walk(path);
            std::sort(seen.begin(), seen.end());
            for (const std::string& entry : seen)
                text += entry + " ";
            text += "| ";
        }
        return text;
    });
    if (!result)
        GTEST_SKIP() << "running as root and unable to switch to user nobody, so permissions do not apply";
    EXPECT_EQ(*result, "a closed z | null | ");
}

TEST_F(DirectoryEnumeratorTest, TellsItsErrorHandlerOfEachFolderItMayNotReadAndGoesOn)
{
    temp.makeFolder("top");
    temp.writeFile("top/a");
    temp.makeFolder("top/closed");
    temp.writeFile("top/closed/secret");
    temp.makeFolder("top/search-only");
    temp.writeFile("top/search-only/secret");
    temp.makeFolder("top/list-only");
    temp.makeFolder("top/list-only/child");
    temp.writeFile("top/list-only/child/secret");
    temp.makeFolder("top/open");
    temp.makeFolder("top/open/closed-too");
    temp.writeFile("top/z");
    temp.setMode("top/closed", 0);
    // Search permission alone lets a known name be reached but not the names be listed, so reading
    // this folder fails.
    temp.setMode("top/search-only", 0111);
    // Read permission alone lets the names be listed but nothing below be opened. The walk
    // therefore reports child, and the failure belongs to child and not to list-only.
    temp.setMode("top/list-only", 0444);
    temp.setMode("top/open/closed-too", 0);

    std::optional<std::string> result = testsupport::runUnprivileged(temp.path(), [&] {
        Listing errors;
        // The handler stores into errors, which is declared before the walker and so outlives it.
        auto walker = files.enumeratorAtPath(temp / "top", [&](const platform::Error& error) {
            errors.push_back(error.domain + " " + std::to_string(error.code) + " " + error.localizedDescription);
        });
        Listing seen;
        // Tests the walker itself, not the entry: without a walker the loop is skipped and the
        // text stays empty, which fails the comparison.
        while (walker) {
            auto next = walker->nextObject();
            if (!next)
                break;
            seen.push_back(*next);
        }
        // Entries and errors are sorted separately, so the test does not depend on the order in
        // which siblings are met.
        std::sort(seen.begin(), seen.end());
        std::sort(errors.begin(), errors.end());
        std::string text;
        for (const std::string& entry : seen)
            text += entry + " ";
        for (const std::string& error : errors)
            text += "\n" + error;
        return text;
    });
    if (!result)
        GTEST_SKIP() << "running as root and unable to switch to user nobody, so permissions do not apply";
    const std::string denied = "NSPOSIXErrorDomain 13 cannot read folder " + temp.path() + "/top/";
    // Each unreadable folder is still reported as an entry and adds exactly one error; "z" and the
    // folders beside them show that the walk went on.
    EXPECT_EQ(*result, "a closed list-only list-only/child open open/closed-too search-only z "
                       "\n" + denied + "closed: Permission denied"
                       "\n" + denied + "list-only/child: Permission denied"
                       "\n" + denied + "open/closed-too: Permission denied"
                       "\n" + denied + "search-only: Permission denied");
}

TEST_F(DirectoryEnumeratorTest, DoesNotEnterAFolderRemovedRightAfterItWasReported)
{
    temp.makeFolder("top");
    temp.makeFolder("top/x");
    temp.writeFile("top/x/keep");
    temp.makeFolder("top/target");
    temp.makeFolder("top/target/deep");
    temp.writeFile("top/target/deep/gone");
    temp.makeFolder("top/y");
    temp.makeFolder("top/y/target");
    temp.writeFile("top/y/target/gone-too");
    temp.writeFile("top/y/stay");

    auto walker = files.enumeratorAtPath(temp / "top");
    ASSERT_TRUE(walker);
    Listing seen;
    while (auto next = walker->nextObject()) {
        seen.push_back(*next);
        // Matches "target" and "y/target", so the removal is tried directly below the top and one
        // level down. It happens between the report of the folder and the next step, which is when
        // the walk would enter it.
        if (lastComponent(*next) == "target") {
            std::optional<platform::Error> error;
            EXPECT_TRUE(files.removeItemAtPath(temp / ("top/" + *next), &error)) << error->description();
        }
    }
    std::sort(seen.begin(), seen.end());
    // Both targets are listed because they were reported before they went. Nothing from inside
    // them may follow, and their siblings must still come.
    EXPECT_EQ(seen, (Listing{"target", "x", "x/keep", "y", "y/stay", "y/target"}));
    EXPECT_EQ(temp.listing("top"), (Listing{"x", "x/keep", "y", "y/stay"}));
}

TEST_F(DirectoryEnumeratorTest, WalksATreeDeeperThanPathMaxWithFewDescriptors)
{
    temp.makeFolder("deep");
    // The walk has 2,000 levels but only a few dozen spare descriptors, so holding one open for
    // each level would run out.
    temp.makeChain("deep", 2000);
    std::size_t entries = 0;
    std::size_t deepest = 0;
    racekit::withFewDescriptors([&] {
        auto walker = files.enumeratorAtPath(temp / "deep");
        // Leaves only the lambda, not the test; the counts below then stay 0 and fail.
        ASSERT_TRUE(walker);
        while (auto next = walker->nextObject()) {
            ++entries;
            // Depth is the number of slashes: "d" counts 0 and "d/d/f" counts 2.
            deepest = std::max<std::size_t>(deepest, std::count(next->begin(), next->end(), '/'));
        }
    });
    EXPECT_EQ(entries, 4000u);  // 2000 folders "d", and a file "f" in all but the last
    EXPECT_EQ(deepest, 1999u);  // the last "d", and the "f" beside it
}

TEST_F(DirectoryEnumeratorTest, NeverReportsWhatIsBehindAFolderSwappedForALink)
{
    // Whether a swap falls into a critical moment is a matter of timing, so the race is run many
    // times, each on a fresh tree.
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TemporaryFolder fresh;
        racekit::buildTrees(fresh);
        Listing seen;
        racekit::whileSwapping(fresh, [&] { seen = walk(fresh / "tree"); });
        // Only tree/swap is replaced, never tree itself, so the walk must always start.
        ASSERT_NE(seen, (Listing{"null"}));
        for (const std::string& entry : seen) {
            // Names that exist on both sides would prove nothing, so only those unique to outside
            // are looked for.
            for (const std::string& outsider : racekit::outsideOnlyNames())
                ASSERT_NE(lastComponent(entry), outsider) << entry;
        }
    }
}

}  // namespace
