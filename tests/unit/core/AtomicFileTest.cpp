/*
 * Tests AtomicFile::write by what it leaves on disk: the kind, mode and bytes of the file at the
 * name, and the names in its folder, where a leftover temporary file would show. The cases are a
 * link at the name, a folder without write permission, and several threads writing one path while
 * another reads it.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <platform/AtomicFile.h>

#include "RunUnprivileged.h"
#include "TemporaryFolder.h"

using platform::AtomicFile;

namespace {

std::set<std::string> entriesOf(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.insert(name);
        }
        ::closedir(dir);
    }
    return names;
}

TEST(AtomicFileTest, ReplacesALinkAtTheNameAndLeavesItsTargetAlone)
{
    testsupport::TemporaryFolder folder;
    testsupport::writeFile(folder / "target", "precious");
    ASSERT_EQ(::symlink((folder / "target").c_str(), (folder / "page.htm").c_str()), 0);

    ASSERT_TRUE(AtomicFile::write("new page", folder / "page.htm", nullptr));

    struct stat st {};
    // lstat looks at the name itself; stat would follow a surviving link and report a regular file
    // too.
    ASSERT_EQ(::lstat((folder / "page.htm").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(testsupport::readFile(folder / "page.htm"), "new page");
    EXPECT_EQ(testsupport::readFile(folder / "target"), "precious");
    EXPECT_EQ(entriesOf(folder.path()), (std::set<std::string>{"page.htm", "target"}));
}

TEST(AtomicFileTest, AReadOnlyFolderIsAnErrorAndLeavesNoFile)
{
    testsupport::TemporaryFolder folder;
    const std::string readOnly = folder / "ro";
    ASSERT_EQ(::mkdir(readOnly.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);

    // As root, body runs in a child process, where a failed expectation would be lost to this one.
    // The verdict therefore travels back as text, and no text at all fails the comparison as well.
    std::optional<std::string> outcome = testsupport::runUnprivileged(folder.path(), [&] {
        std::optional<platform::Error> error;
        bool written = AtomicFile::write("page", readOnly + "/page.htm", &error);
        bool held = !written && error && error->localizedDescription.find(readOnly + "/page.htm") != std::string::npos
            && error->localizedDescription.find("Permission denied") != std::string::npos;
        return std::string(held ? "held" : "did not hold");
    });
    EXPECT_EQ(outcome, std::optional<std::string>("held"));
    EXPECT_TRUE(entriesOf(readOnly).empty());
}

TEST(AtomicFileTest, ManyWritersLeaveOneCompletePayloadAndNoTemporaryFiles)
{
    testsupport::TemporaryFolder folder;
    const std::string path = folder / "page.htm";
    constexpr int writers = 6;
    constexpr int rounds = 40;
    // Each writer repeats a letter of its own, so writer 2 writes 256 KiB of "c". A mix of two
    // payloads shows as a second letter, a partial one as a short size.
    auto payload = [](int writer) { return std::string(256 * 1024, static_cast<char>('a' + writer)); };
    // The file must exist before the reader starts, since a missing one reads as empty and would
    // count as torn.
    ASSERT_TRUE(AtomicFile::write(payload(0), path, nullptr));

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done) {
            std::string seen = testsupport::readFile(path);
            bool whole = seen.size() == 256 * 1024 && seen.find_first_not_of(seen[0]) == std::string::npos;
            if (!whole)
                ++torn;
        }
    });
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            for (int r = 0; r < rounds; ++r) {
                if (!AtomicFile::write(payload(w), path, nullptr))
                    ++failures;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    // Set only after the writers have ended, so the reader keeps looking during all their rounds.
    done = true;
    reader.join();

    EXPECT_EQ(failures, 0);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(entriesOf(folder.path()), std::set<std::string>{"page.htm"});
}

}  // namespace
