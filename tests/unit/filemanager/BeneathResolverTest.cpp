/*
 * Checks that BeneathResolver opens plain folders below a given descriptor and refuses links, odd
 * paths and other mounts. The fixture builds a small tree and opens its top. Expected folders are
 * first identified by device and inode through a separate walk; each result is then turned into a
 * text, either the name of the folder opened or the error, and compared. The same tests run for
 * two resolving methods, which must therefore agree on the error codes too.
 */
#include "BeneathResolver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "RunInMountNamespace.h"
#include "TemporaryFolder.h"

namespace {

using platform::BeneathResolver;
using testsupport::TemporaryFolder;

// The device and inode of the folder at relative below top, reached by the test's own plain
// walk, which may exceed PATH_MAX.
std::pair<dev_t, ino_t> identityOf(int top, const std::string& relative)
{
    // The loop closes the descriptor it leaves at each step, so it starts from a duplicate and the
    // caller's top stays open. An empty relative skips the loop and identifies top itself.
    int fd = ::fcntl(top, F_DUPFD_CLOEXEC, 0);
    for (std::size_t start = 0; fd >= 0 && start < relative.size();) {
        // The last component has no slash after it, so npos is cut down to the length. For "a/b"
        // the components are [0,1) and [2,3); start then becomes 4 and the loop ends.
        std::size_t slash = std::min(relative.find('/', start), relative.size());
        // O_PATH is enough for fstat and for the next openat, and needs no read permission on the
        // folder.
        int next = ::openat(fd, relative.substr(start, slash - start).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        // A failed open leaves -1 here, which ends the loop and leads to the throw below.
        fd = next;
        start = slash + 1;
    }
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        throw std::runtime_error("cannot reach " + relative);
    ::close(fd);
    return {st.st_dev, st.st_ino};
}

using Named = std::vector<std::pair<std::string, std::pair<dev_t, ino_t>>>;

// Names for the folders at these paths below top.
Named name(int top, const std::vector<std::pair<std::string, std::string>>& paths)
{
    Named named;
    for (const auto& [label, path] : paths)
        named.push_back({label, identityOf(top, path)});
    return named;
}

// What openFolder gave, as one comparable text: which of the named folders it opened, or the
// error.
std::string opened(int top, const std::string& relative, BeneathResolver::Method method, const Named& named)
{
    // Cleared so that a failure that sets no errno does not show an older error.
    errno = 0;
    int fd = BeneathResolver::openFolder(top, relative, method);
    if (fd < 0)
        return std::string("error: ") + std::strerror(errno);
    struct stat got {};
    ::fstat(fd, &got);
    ::close(fd);
    // Compared by identity and not by path, so that opening the wrong folder is noticed even when
    // the call succeeds.
    for (const auto& [label, identity] : named) {
        if (identity == std::make_pair(got.st_dev, got.st_ino))
            return "opened " + label;
    }
    return "opened something else";
}

class BeneathResolverTest : public ::testing::TestWithParam<BeneathResolver::Method> {
protected:
    void SetUp() override
    {
        temp.makeFolder("outside");
        temp.makeFolder("outside/b");
        temp.makeFolder("top");
        temp.makeFolder("top/a");
        temp.makeFolder("top/a/b");
        temp.writeFile("top/a/file");
        // One link leads out of top and the other stays inside it; both have to be refused.
        temp.makeLink(temp / "outside", "top/a/link");
        temp.makeLink("b", "top/a/near-link");
        top = ::open((temp / "top").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A fatal failure in SetUp keeps the test body from running with a bad descriptor.
        ASSERT_GE(top, 0);
    }
    void TearDown() override { ::close(top); }

    TemporaryFolder temp;
    int top = -1;
};

TEST_P(BeneathResolverTest, OpensPlainFoldersAndRefusesEverythingElse)
{
    temp.makeFolder("top/deep");
    temp.makeChain("top/deep", 2100);
    // Ends at folder 2,099 of the 2,100 in the chain.
    std::string deep = "deep";
    for (int i = 0; i < 2099; ++i)
        deep += "/d";  // 4,202 characters: more than PATH_MAX
    const Named named = name(top, {{"the top", ""}, {"a", "a"}, {"a/b", "a/b"}, {"the chain's end", deep}});
    struct Case {
        std::string relative;
        std::string expected;
    };
    // The error tells the reason apart: a link or a file on the way fails as such, while "..",
    // ".", empty components, a trailing slash and an absolute path are invalid even where they
    // would lead to an existing folder.
    const std::vector<Case> cases = {
        {"", "opened the top"},
        {"a", "opened a"},
        {"a/b", "opened a/b"},
        {deep, "opened the chain's end"},
        {"a/link", "error: Too many levels of symbolic links"},
        {"a/link/b", "error: Too many levels of symbolic links"},
        {"a/near-link", "error: Too many levels of symbolic links"},
        {"a/file", "error: Not a directory"},
        {"a/file/b", "error: Not a directory"},
        {"a/missing", "error: No such file or directory"},
        {"a/missing/b", "error: No such file or directory"},
        {"..", "error: Invalid argument"},
        {"a/../a", "error: Invalid argument"},
        {"a/./b", "error: Invalid argument"},
        {"a//b", "error: Invalid argument"},
        {"a/", "error: Invalid argument"},
        {temp / "top/a", "error: Invalid argument"},
    };
    for (const Case& c : cases) {
        // Shortened because the deep path would fill the failure message.
        SCOPED_TRACE(c.relative.size() > 80 ? c.relative.substr(0, 80) + "..." : c.relative);
        EXPECT_EQ(opened(top, c.relative, GetParam(), named), c.expected);
    }
}

TEST_P(BeneathResolverTest, NeverEntersAnotherMount)
{
    temp.makeFolder("top/a/mnt");
    temp.makeFolder("outside/inner");
    std::string whyNot;
    std::optional<std::string> text = testsupport::runInPrivateMountNamespace(
        [&] {
            // Source and target lie in the same temporary folder, so device numbers do not reveal
            // this mount.
            testsupport::bindMount(temp / "outside", temp / "top/a/mnt");
            // Opened after the mount: a descriptor from before sees the mounts of before.
            int mountedTop = ::open((temp / "top").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const Named named = name(mountedTop, {{"a", "a"}});
            std::string out;
            for (const char* relative : {"a", "a/mnt", "a/mnt/inner"})
                out += std::string(relative) + ": " + opened(mountedTop, relative, GetParam(), named) + "\n";
            ::close(mountedTop);
            // The result leaves the child as text: an expectation failing in there would be
            // recorded only in the child's copy of the test.
            return out;
        },
        whyNot);
    if (!text)
        GTEST_SKIP() << whyNot;
    // The folder above the mount still opens, while the mount point and a folder behind it are
    // both refused.
    EXPECT_EQ(*text, "a: opened a\n"
                     "a/mnt: error: Invalid cross-device link\n"
                     "a/mnt/inner: error: Invalid cross-device link\n");
}

INSTANTIATE_TEST_SUITE_P(Methods, BeneathResolverTest,
    ::testing::Values(BeneathResolver::Method::Best, BeneathResolver::Method::ComponentByComponent),
    [](const ::testing::TestParamInfo<BeneathResolver::Method>& param) {
        return param.param == BeneathResolver::Method::Best ? std::string("Best") : std::string("ComponentByComponent");
    });

}  // namespace
