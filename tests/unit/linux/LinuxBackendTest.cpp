/*
 * Checks the parts of the Linux backend that can run without a window: finding the bundle around
 * an executable, choosing a temporary folder, resolving arguments sent by another process, and the
 * log line format. The functions under test are mostly static and take their input as arguments,
 * but some read the environment or the working directory. Tests that change this process-wide
 * state put it back at their end, so their checks are EXPECT, which carries on after a failure and
 * reaches the restoring lines.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>

#include "TemporaryFolder.h"
#include "linux/ApplicationGtk.h"
#include "linux/LinuxPlatform.h"
#include "linux/LogLinux.h"
#include "linux/TemporaryDirectoryLinux.h"

using platform::linux_backend::ApplicationGtk;
using platform::linux_backend::LinuxPlatform;
using platform::linux_backend::LogLinux;
using platform::linux_backend::TemporaryDirectoryLinux;
using testsupport::TemporaryFolder;

namespace {

mode_t permissionsOf(const std::string& path)
{
    // lstat describes a link itself, not its target. If it fails, the zeroed structure gives
    // permissions of 0 and the test continues with a recorded failure.
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

void touch(const std::string& path)
{
    std::ofstream(path) << "x";
}

TEST(MainBundlePath, IsTheAppFolderAroundContentsMacOS)
{
    // Only a parent folder of exactly Contents/MacOS is stripped; otherwise the bundle is the
    // folder holding the executable. Stripping "/Contents/MacOS/CorvelLauncher" would leave
    // nothing, so the root "/" is expected.
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/x/CorvelLauncher.app/Contents/MacOS/CorvelLauncher", "/opt/x/CorvelLauncher.app"},
        {"/Contents/MacOS/CorvelLauncher", "/"},
        {"/usr/bin/corvel-launcher", "/usr/bin"},
        {"/opt/x/Contents/bin/CorvelLauncher", "/opt/x/Contents/bin"},
    };
    for (const auto& [executable, bundle] : cases)
        EXPECT_EQ(LinuxPlatform::mainBundlePathForExecutable(executable), bundle) << executable;
}

TEST(TemporaryDirectory, PrivateFolderIsMadeForTheUserAndReused)
{
    TemporaryFolder base;
    // For user id 1000 the name is "CorvelLauncher-1000/", so users sharing one base folder do not
    // collide.
    const std::string expected = base / ("CorvelLauncher-" + std::to_string(::getuid())) + "/";
    EXPECT_EQ(TemporaryDirectoryLinux::privateFolderBelow(base.path(), "CorvelLauncher"), expected);
    EXPECT_EQ(permissionsOf(expected), 0700u);
    // A marker file shows that the second call returns the same folder with its contents, not one
    // emptied and made anew.
    touch(expected + "kept");
    EXPECT_EQ(TemporaryDirectoryLinux::privateFolderBelow(base.path(), "CorvelLauncher"), expected);
    EXPECT_TRUE(std::filesystem::exists(expected + "kept"));
}

TEST(TemporaryDirectory, SomethingElseUnderThePrivateNameIsNotUsed)
{
    TemporaryFolder base;
    const std::string name = base / ("CorvelLauncher-" + std::to_string(::getuid()));
    TemporaryFolder elsewhere;
    // The functions capture the local paths by reference and are run inside this test. The 0777
    // folder needs the chmod because mkdir's mode is reduced by the umask.
    struct Setup {
        const char* what;
        std::function<void()> make;
    } setups[] = {
        {"a link to another folder", [&] { std::filesystem::create_directory_symlink(elsewhere.path(), name); }},
        {"a folder others may write to", [&] { ::mkdir(name.c_str(), 0777); ::chmod(name.c_str(), 0777); }},
        {"a plain file", [&] { touch(name); }},
    };
    for (const auto& setup : setups) {
        // Clears what the previous case left under the name. For a link this removes the link
        // only, not the folder it points to.
        std::filesystem::remove_all(name);
        setup.make();
        const std::string folder = TemporaryDirectoryLinux::privateFolderBelow(base.path(), "CorvelLauncher");
        ASSERT_FALSE(folder.empty()) << setup.what;
        EXPECT_NE(folder, name + "/") << setup.what;
        // The replacement is a new folder whose name continues the expected one after a further
        // dash, with the same private permissions.
        EXPECT_EQ(folder.rfind(name + "-", 0), 0u) << setup.what << ": " << folder;
        EXPECT_EQ(permissionsOf(folder), 0700u) << setup.what;
        // The final slash is cut off for the link check, because a path ending in a slash is
        // resolved through the link.
        EXPECT_TRUE(std::filesystem::is_directory(folder) && !std::filesystem::is_symlink(folder.substr(0, folder.size() - 1)))
            << setup.what;
    }
    // Nothing was created through the link in the first case.
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

TEST(TemporaryDirectory, TmpdirIsUsedOnlyWhenAbsolute)
{
    TemporaryFolder runtime;
    const std::string privateFolder = runtime / ("CorvelLauncher-" + std::to_string(::getuid())) + "/";
    // An absolute TMPDIR is taken as it is, with a final slash added if absent. A relative or
    // empty one is passed over for the private folder below XDG_RUNTIME_DIR.
    const std::pair<const char*, std::string> cases[] = {
        {"/var/tmp/user", "/var/tmp/user/"},
        {"/var/tmp/user/", "/var/tmp/user/"},
        {"relative/tmp", privateFolder},
        {"", privateFolder},
    };
    const char* oldTmpdir = std::getenv("TMPDIR");
    // Copied at once, since the setenv calls below may invalidate the pointer; afterwards the
    // pointer only tells whether the variable was set.
    const std::string savedTmpdir = oldTmpdir ? oldTmpdir : "";
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedRuntime = oldRuntime ? oldRuntime : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    for (const auto& [tmpdir, expected] : cases) {
        ::setenv("TMPDIR", tmpdir, 1);
        EXPECT_EQ(TemporaryDirectoryLinux::resolve("CorvelLauncher"), expected) << "TMPDIR=" << tmpdir;
    }
    ::unsetenv("TMPDIR");
    EXPECT_EQ(TemporaryDirectoryLinux::resolve("CorvelLauncher"), privateFolder) << "TMPDIR unset";
    oldTmpdir ? ::setenv("TMPDIR", savedTmpdir.c_str(), 1) : ::unsetenv("TMPDIR");
    oldRuntime ? ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1) : ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(RemoteArguments, RelativePathsAreTakenAgainstTheSendersFolder)
{
    TemporaryFolder sender;
    TemporaryFolder here;
    touch(sender / "doc.corvella");
    touch(here / "only-here.corvella");
    const std::string previous = std::filesystem::current_path();
    // Makes "only-here.corvella" a file that a plain lookup would find in this process's folder,
    // so that a lookup against the wrong folder shows.
    std::filesystem::current_path(here.path());
    const std::pair<std::string, std::string> cases[] = {
        {"doc.corvella", sender / "doc.corvella"},
        // Missing in the sender's folder: it must not become a file of ours.
        {"only-here.corvella", sender / "only-here.corvella"},
        // Missing everywhere, as the start-page request is: left as given.
        {"123", "123"},
        {"/abs/doc.corvella", "/abs/doc.corvella"},
        {"", ""},
    };
    for (const auto& [argument, expected] : cases)
        EXPECT_EQ(ApplicationGtk::resolveRemoteArgument(argument, sender.path()), expected) << argument;
    std::filesystem::current_path(previous);
}

TEST(LogLinux, WritesOneStampedLinePerMessage)
{
    LogLinux log("TestProgram");
    ::testing::internal::CaptureStderr();
    log.write("temporaryDirecctory /tmp/x/");
    log.write("second");
    const std::string written = ::testing::internal::GetCapturedStderr();
    const std::string pid = std::to_string(::getpid());
    // The pattern must match the whole capture, so exactly two lines are allowed, each with
    // milliseconds, program name and process id.
    const std::regex expected(
        "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} TestProgram\\[" + pid + "\\] temporaryDirecctory /tmp/x/\n"
        "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} TestProgram\\[" + pid + "\\] second\n");
    EXPECT_TRUE(std::regex_match(written, expected)) << written;
}

}  // namespace
