/*
 * Checks three process lookups: the .app folder around an executable, derived from the path's
 * text; a process's start time; and signals sent only if that start time still matches. Pid and
 * start time together identify a process, because the kernel reuses pids.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "linux/ProcessTableLinux.h"

using platform::linux_backend::ProcessTableLinux;

namespace {

struct BundlePathCase {
    const char* executable;
    std::optional<std::string> bundle;
};

TEST(ProcessTableLinuxTest, FindsTheBundleAroundAnExecutable)
{
    // Linux appends " (deleted)" to the path of a running executable whose file was removed, and
    // the bundle must still be found. The file has to sit directly in Contents/MacOS, and the
    // folder needs a name before ".app".
    const BundlePathCase cases[] = {
        {"/opt/Quillark.app/Contents/MacOS/Quillark", "/opt/Quillark.app"},
        {"/opt/Quillark.app/Contents/MacOS/Helper (deleted)", "/opt/Quillark.app"},
        {"/Quillark.app/Contents/MacOS/Quillark", "/Quillark.app"},
        {"/opt/Quillark/Contents/MacOS/Quillark", std::nullopt},
        {"/opt/.app/Contents/MacOS/Quillark", std::nullopt},
        {"/opt/Quillark.app/Contents/Resources/Quillark", std::nullopt},
        {"/opt/Quillark.app/MacOS/Quillark", std::nullopt},
        {"/opt/Quillark.app/Contents/MacOS/bin/Quillark", std::nullopt},
        {"/usr/bin/sleep", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcessTableLinux::bundlePathForExecutable(c.executable), c.bundle) << c.executable;
}

TEST(ProcessTableLinuxTest, StartTimeOnlyForLiveProcesses)
{
    EXPECT_TRUE(ProcessTableLinux::startTime(::getpid()).has_value());
    // 0x7ffffff0 is above the highest pid Linux hands out, so no process can have it.
    EXPECT_FALSE(ProcessTableLinux::startTime(0x7ffffff0).has_value());
}

TEST(ProcessTableLinuxTest, SignalGoesOnlyToTheProcessThatStartedThen)
{
    // Signal 0 sends nothing, it only checks that the process could be reached.
    const auto started = ProcessTableLinux::startTime(::getpid());
    ASSERT_TRUE(started);
    EXPECT_TRUE(ProcessTableLinux::sendSignal(::getpid(), *started, 0));
    // The pid is alive but the start time is off by one, which is how a reused pid would look.
    EXPECT_FALSE(ProcessTableLinux::sendSignal(::getpid(), *started + 1, 0));
    EXPECT_FALSE(ProcessTableLinux::sendSignal(0x7ffffff0, *started, 0));
}

}  // namespace
