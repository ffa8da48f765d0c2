/*
 * Checks joining, last components and the user's library folder as plain strings, without making
 * any files. Joining runs over a table of base, component and expected path. The library lookup
 * runs under a HOME set just for it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <platform/Paths.h>

using platform::Paths;

namespace {

struct JoinCase {
    const char* base;
    const char* component;
    const char* joined;
};

// Repeated slashes shrink to one wherever they stand: "/a//b" and "c//d/" give "/a/b/c/d". An
// empty side adds no slash, and a relative base stays relative.
const JoinCase joinCases[] = {
    {"/Users/u/Library", "/Preferences/Quillark/", "/Users/u/Library/Preferences/Quillark"},
    {"/Users/u/Library/", "Preferences", "/Users/u/Library/Preferences"},
    {"/a//b", "c//d/", "/a/b/c/d"},
    {"/", "x", "/x"},
    {"/a", "", "/a"},
    {"", "b/", "b"},
    {"rel", "sub/file.txt", "rel/sub/file.txt"},
};

TEST(PathsTest, AppendingAComponentLeavesSingleSeparatorsAndNoTrailingOne)
{
    for (const JoinCase& c : joinCases)
        EXPECT_EQ(Paths::stringByAppendingPathComponent(c.base, c.component), c.joined) << c.base << " + " << c.component;
}

TEST(PathsTest, LastPathComponent)
{
    EXPECT_EQ(Paths::lastPathComponent("sub/dir/UserGuess.txt"), "UserGuess.txt");
    EXPECT_EQ(Paths::lastPathComponent("DeedLog.txt"), "DeedLog.txt");
    EXPECT_EQ(Paths::lastPathComponent("a/b/"), "b");
    EXPECT_EQ(Paths::lastPathComponent("/"), "/");
}

TEST(PathsTest, TheUserLibraryFolderIsBelowHome)
{
    const char* saved = std::getenv("HOME");
    // Copied at once, because setenv may invalidate the pointer from getenv.
    std::string previous = saved ? saved : "";
    ::setenv("HOME", "/home/someone", 1);
    // The last argument decides whether the tilde is replaced by HOME.
    auto expanded = Paths::searchPathForDirectoriesInDomains(platform::SearchPathDirectory::Library, platform::SearchPathDomainMask::User, true);
    auto unexpanded = Paths::searchPathForDirectoriesInDomains(platform::SearchPathDirectory::Library, platform::SearchPathDomainMask::User, false);
    ::setenv("HOME", previous.c_str(), 1);

    EXPECT_EQ(expanded, std::vector<std::string>{"/home/someone/Library"});
    EXPECT_EQ(unexpanded, std::vector<std::string>{"~/Library"});
}

}  // namespace
