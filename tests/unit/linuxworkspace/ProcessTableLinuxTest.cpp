/*
 * Checks process-table helpers in two ways: the path and grouping rules run on made-up data, the
 * start time and signal calls on the test's own live process. A process is known by its pid and
 * start time together, so a pid in use again counts as another process; the grouping cases and the
 * signal test both rest on that pair. No process is started here and no signal is delivered.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <set>
#include <vector>

#include "linux/ProcessTableLinux.h"

using platform::linux_backend::ProcessTableLinux;

namespace {

struct BundlePathCase {
    const char* executable;
    // nullopt when the path has no bundle around it.
    std::optional<std::string> bundle;
};

TEST(ProcessTableLinuxTest, FindsTheBundleAroundAnExecutable)
{
    // The accepted shape is a folder ending in .app, then Contents/MacOS, then the file directly
    // inside. Linux appends " (deleted)" to the reported path of a running executable that was
    // unlinked, so that row must still find its bundle. A folder called just .app has no name
    // before the suffix and does not count.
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

// A process table: (pid, parent, start time, bundle folder, executable inode).
ProcessTableLinux::Entry process(pid_t pid, pid_t parent, std::uint64_t started, std::string bundle, std::uint64_t inode)
{
    ProcessTableLinux::Entry entry;
    entry.pid = pid;
    entry.parent = parent;
    entry.startTime = started;
    entry.bundlePath = std::move(bundle);
    // The first half is the same for every entry, so two entries share an executable exactly when
    // their inodes match: 7 and 7 do, 7 and 8 do not.
    entry.executable = {1, inode};
    return entry;
}

struct ApplicationsCase {
    const char* name;
    std::vector<ProcessTableLinux::Entry> processes;
    // Workers remembered from an earlier scan; without them an orphaned worker would look like an
    // application.
    std::set<ProcessTableLinux::Key> knownWorkers;
    std::vector<pid_t> applications;
    std::set<ProcessTableLinux::Key> workers;
};

TEST(ProcessTableLinuxTest, AnApplicationIsAMainProcessAndWhatItForksIsPartOfIt)
{
    const std::string quillark = "/opt/Quillark.app";
    // Pid 1 is in none of the tables, so a process with parent 1 is an application unless its key
    // is a known worker. Known {11, 150} covers pid 11 started at 150, but not the pid 11 started
    // at 900, which is listed as an application.
    const ApplicationsCase cases[] = {
        {"a lone process", {process(10, 1, 100, quillark, 7)}, {}, {10}, {}},
        {"a forked worker", {process(10, 1, 100, quillark, 7), process(11, 10, 150, quillark, 7)}, {}, {10}, {{11, 150}}},
        {"a worker of a worker", {process(10, 1, 100, quillark, 7), process(11, 10, 150, quillark, 7), process(12, 11, 160, quillark, 7)},
            {}, {10}, {{11, 150}, {12, 160}}},
        {"a helper executable of the same bundle", {process(10, 1, 100, quillark, 7), process(11, 10, 150, quillark, 8)}, {},
            {10}, {{11, 150}}},
        // The executable's folder is read a moment apart for each process: a rename in between
        // leaves the same executable file.
        {"parent read before a rename", {process(10, 1, 100, quillark, 7), process(11, 10, 150, "/opt/Moved.app", 7)}, {}, {10},
            {{11, 150}}},
        {"started by another bundle's process", {process(10, 1, 100, "/opt/Launcher.app", 3), process(11, 10, 150, quillark, 7)}, {},
            {10, 11}, {}},
        {"two instances side by side", {process(10, 1, 100, quillark, 7), process(20, 1, 200, quillark, 7)}, {}, {10, 20}, {}},
        // Once its application has ended, a worker's parent is another process.
        {"an orphaned worker seen before", {process(11, 1, 150, quillark, 7)}, {{11, 150}}, {}, {{11, 150}}},
        {"a reused pid of a known worker", {process(11, 1, 900, quillark, 7)}, {{11, 150}}, {11}, {}},
        {"known workers that are gone are forgotten", {process(10, 1, 100, quillark, 7)}, {{11, 150}}, {10}, {}},
    };
    for (const auto& c : cases) {
        // A fresh set for each case, so what is compared below comes from this call alone.
        std::set<ProcessTableLinux::Key> workers;
        std::vector<pid_t> applications;
        for (const auto& entry : ProcessTableLinux::applicationProcesses(c.processes, c.knownWorkers, &workers))
            applications.push_back(entry.pid);
        // Vectors are compared, so order counts: of two instances, 10 has to come before 20.
        EXPECT_EQ(applications, c.applications) << c.name;
        EXPECT_EQ(workers, c.workers) << c.name;
    }
}

TEST(ProcessTableLinuxTest, StartTimeOnlyForLiveProcesses)
{
    EXPECT_TRUE(ProcessTableLinux::startTime(::getpid()).has_value());
    // Linux gives out no pid above 4194304, so no live process can have this one.
    EXPECT_FALSE(ProcessTableLinux::startTime(0x7ffffff0).has_value());
}

TEST(ProcessTableLinuxTest, SignalGoesOnlyToTheProcessThatStartedThen)
{
    // Signal 0 sends nothing, it only checks that the process could be reached.
    const auto started = ProcessTableLinux::startTime(::getpid());
    ASSERT_TRUE(started);
    EXPECT_TRUE(ProcessTableLinux::sendSignal(::getpid(), *started, 0));
    // The pid is alive, but a start time that is one off means a different process, so it must not
    // be signalled.
    EXPECT_FALSE(ProcessTableLinux::sendSignal(::getpid(), *started + 1, 0));
    EXPECT_FALSE(ProcessTableLinux::sendSignal(0x7ffffff0, *started, 0));
}

}  // namespace
