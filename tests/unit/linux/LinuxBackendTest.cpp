/*
 * Tests the parts of the Linux backend that deal with real paths, folders and standard error: the
 * bundle path, the private temporary folder, arguments sent from another folder, and log lines.
 * The temporary-folder tests share takenNames(), which occupies the private name in several ways,
 * first for a single base folder and then for the whole search with its fallback to the user's
 * cache. Environment variables and the current folder belong to the whole process, so the tests
 * that change them put them back.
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

// The mask drops the file type but keeps the set-id and sticky bits, so a comparison with 0700
// fails if one of those is set too. When lstat fails, the zeroed struct makes the result 0.
mode_t permissionsOf(const std::string& path)
{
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
    // Only a full "Contents/MacOS" ending is taken off; otherwise the bundle is simply the
    // executable's own folder. When nothing is left in front of "Contents", the result is "/" and
    // not an empty string.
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
    // The folder's name ends in the user id, so users sharing one base folder get separate names.
    // The result carries a trailing slash, ready for a file name to be appended.
    const std::string expected = base / ("CorvelLauncher-" + std::to_string(::getuid())) + "/";
    EXPECT_EQ(TemporaryDirectoryLinux::privateFolderBelow(base.path(), "CorvelLauncher"), expected);
    EXPECT_EQ(permissionsOf(expected), 0700u);
    // The marker file tells reuse from deleting and remaking, which would return the same path.
    touch(expected + "kept");
    EXPECT_EQ(TemporaryDirectoryLinux::privateFolderBelow(base.path(), "CorvelLauncher"), expected);
    EXPECT_TRUE(std::filesystem::exists(expected + "kept"));
}

// What another user could have put under the private name in a shared folder.
std::vector<std::pair<const char*, std::function<void(const std::string&, const std::string&)>>> takenNames()
{
    // Each setup gets the name to occupy and a second folder, which only the link uses. The
    // writable folder needs chmod after mkdir because the umask cuts mkdir's mode: 0777 under a
    // umask of 022 gives 0755.
    std::vector<std::pair<const char*, std::function<void(const std::string&, const std::string&)>>> setups = {
        {"a link to another folder", [](const std::string& name, const std::string& elsewhere) {
             std::filesystem::create_directory_symlink(elsewhere, name);
         }},
        {"a folder others may write to", [](const std::string& name, const std::string&) {
             ::mkdir(name.c_str(), 0777);
             ::chmod(name.c_str(), 0777);
         }},
        {"a plain file", [](const std::string& name, const std::string&) { touch(name); }},
    };
    // Only root can give a folder away, so this case is added only then. Its mode is the accepted
    // 0700, which leaves the owner as the sole reason to refuse it.
    if (::geteuid() == 0) {
        setups.push_back({"a private folder of another user", [](const std::string& name, const std::string&) {
            ::mkdir(name.c_str(), 0700);
            EXPECT_EQ(::chown(name.c_str(), 65534, 65534), 0);
        }});
    }
    return setups;
}

TEST(TemporaryDirectory, SomethingElseUnderThePrivateNameIsNotUsedAndLeftAlone)
{
    TemporaryFolder base;
    const std::string name = base / ("CorvelLauncher-" + std::to_string(::getuid()));
    TemporaryFolder elsewhere;
    for (const auto& [what, make] : takenNames()) {
        // For a link this removes the link itself and leaves its target in place.
        std::filesystem::remove_all(name);
        make(name, elsewhere.path());
        // The status is taken without following links, so replacing the link with a folder would
        // show as a change of type.
        const auto before = std::filesystem::symlink_status(name);
        EXPECT_EQ(TemporaryDirectoryLinux::privateFolderBelow(base.path(), "CorvelLauncher"), "") << what;
        const auto after = std::filesystem::symlink_status(name);
        EXPECT_EQ(after.type(), before.type()) << what;
        // Catches an attempt to repair the folder, such as tightening 0777 to 0700.
        EXPECT_EQ(after.permissions(), before.permissions()) << what;
        // Nothing made beside it either.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(base.path()), std::filesystem::directory_iterator()), 1) << what;
    }
    // Anything created through the link would have ended up here.
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

// Restores the named variables when it goes, whatever the test set them to.
class SavedEnvironment {
public:
    explicit SavedEnvironment(std::vector<const char*> names)
    {
        for (const char* name : names) {
            const char* value = std::getenv(name);
            // Values are copied because the tests change the variables later; nullopt marks one
            // that was unset and has to be unset again.
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~SavedEnvironment()
    {
        for (const auto& [name, value] : m_saved)
            value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

TEST(TemporaryDirectory, NameTakenInTheSharedFolderFallsBackToOneFolderInTheUsersCache)
{
    // Declared first, so the variables are restored last, after the temporary folders are gone.
    // TMPDIR and XDG_RUNTIME_DIR are then cleared so that neither supplies the folder in place of
    // the shared one.
    SavedEnvironment saved({"TMPDIR", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"});
    ::unsetenv("TMPDIR");
    ::unsetenv("XDG_RUNTIME_DIR");
    TemporaryFolder shared;
    TemporaryFolder home;
    TemporaryFolder elsewhere;
    const std::string privateName = "CorvelLauncher-" + std::to_string(::getuid());
    ::setenv("HOME", home.path().c_str(), 1);
    // A relative XDG_CACHE_HOME counts as unset, so both cases end in ".cache" below HOME.
    const struct {
        const char* what;
        std::optional<std::string> cacheHome;  // $XDG_CACHE_HOME; unset when none
        std::string expected;
    } cacheCases[] = {
        {"XDG_CACHE_HOME", home / "xdg-cache", home / "xdg-cache/" + privateName + "/"},
        {"XDG_CACHE_HOME unset", std::nullopt, home / ".cache/" + privateName + "/"},
        {"XDG_CACHE_HOME relative", std::string("relative-cache"), home / ".cache/" + privateName + "/"},
    };
    for (const auto& [what, make] : takenNames()) {
        std::filesystem::remove_all(shared / privateName);
        make(shared / privateName, elsewhere.path());
        // Only the shared name is reset between rounds. The cache folders stay, so later rounds
        // also check that an existing one is accepted.
        for (const auto& c : cacheCases) {
            c.cacheHome ? ::setenv("XDG_CACHE_HOME", c.cacheHome->c_str(), 1) : ::unsetenv("XDG_CACHE_HOME");
            // The same folder on every run, and nothing new in the shared folder.
            EXPECT_EQ(TemporaryDirectoryLinux::resolve("CorvelLauncher", shared.path()), c.expected) << what << ", " << c.what;
            EXPECT_EQ(TemporaryDirectoryLinux::resolve("CorvelLauncher", shared.path()), c.expected) << what << ", " << c.what;
            EXPECT_EQ(permissionsOf(c.expected), 0700u) << what << ", " << c.what;
            // The one entry is the thing that took the name.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shared.path()), std::filesystem::directory_iterator()), 1)
                << what << ", " << c.what;
        }
    }
    // The cache folder is checked as the shared one is: a link there is not followed.
    std::filesystem::remove_all(home / ".cache/" + privateName);
    std::filesystem::create_directory_symlink(elsewhere.path(), home / ".cache/" + privateName);
    ::unsetenv("XDG_CACHE_HOME");
    // The shared name is still taken from the loop's last round and the cache name is now a link,
    // so no candidate is left. The result is then a fixed path and not an empty string.
    EXPECT_EQ(TemporaryDirectoryLinux::resolve("CorvelLauncher", shared.path()), "/nonexistent-temporary-folder/");
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

TEST(TemporaryDirectory, TmpdirIsUsedOnlyWhenAbsolute)
{
    TemporaryFolder runtime;
    const std::string privateFolder = runtime / ("CorvelLauncher-" + std::to_string(::getuid())) + "/";
    // An absolute TMPDIR is used directly, with no private folder below it and exactly one slash
    // at the end. A relative or empty one is passed over for the private folder in
    // XDG_RUNTIME_DIR.
    const std::pair<const char*, std::string> cases[] = {
        {"/var/tmp/user", "/var/tmp/user/"},
        {"/var/tmp/user/", "/var/tmp/user/"},
        {"relative/tmp", privateFolder},
        {"", privateFolder},
    };
    const char* oldTmpdir = std::getenv("TMPDIR");
    // The text is copied before setenv can invalidate it; from then on the old pointer only tells
    // whether the variable was set.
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
    // Makes this process's folder the one holding "only-here.corvella", so a lookup against the
    // wrong folder would find a file.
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
    // A relative name that exists in neither folder comes back unchanged, which keeps a request
    // such as "123" from turning into a path.
    for (const auto& [argument, expected] : cases)
        EXPECT_EQ(ApplicationGtk::resolveRemoteArgument(argument, sender.path()), expected) << argument;
    // Leaves the temporary folder before it is removed, so that later tests do not run in a
    // deleted current folder.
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
    // The process id is built into the pattern, and the dots and brackets are escaped to match
    // literally.
    const std::regex expected(
        "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} TestProgram\\[" + pid + "\\] temporaryDirecctory /tmp/x/\n"
        "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} TestProgram\\[" + pid + "\\] second\n");
    // regex_match has to cover the whole text, so an extra line or a missing final newline fails
    // too.
    EXPECT_TRUE(std::regex_match(written, expected)) << written;
}

}  // namespace
