#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace platform::linux_backend {

// The current user's processes that run an executable from inside an application bundle
// (X.app/Contents/MacOS/<executable>), read from /proc. A process is named by its pid together
// with its start time, so a reused pid never passes for the process that had it before.
class ProcessTableLinux {
public:
    // A process named so that a reused pid is another process: (pid, start time).
    using Key = std::pair<pid_t, std::uint64_t>;

    struct Entry {
        pid_t pid = 0;
        pid_t parent = 0;
        std::uint64_t startTime = 0;  // clock ticks after boot, /proc/<pid>/stat field 22
        std::string bundlePath;       // the X.app folder
        // The executable file (device, inode), the same however its folders are renamed.
        std::pair<std::uint64_t, std::uint64_t> executable {0, 0};
        std::optional<std::string> bundleIdentifier;

        Key key() const { return {pid, startTime}; }
    };

    // Every bundle process of the current user, oldest first (ties by pid).
    static std::vector<Entry> bundleProcesses();

    // The application processes among processes (as bundleProcesses gives them): those whose
    // parent is not a process of the same bundle (the same X.app folder or the same executable
    // file) and that are not among knownWorkers. The others were forked by an application and
    // are part of it: their keys go to *workers, knownWorkers that are still there included,
    // so that a worker whose application has ended never passes for an application itself.
    static std::vector<Entry> applicationProcesses(
        const std::vector<Entry>& processes, const std::set<Key>& knownWorkers, std::set<Key>* workers);

    // The start time of pid, or nothing when no such process is left (a zombie has ended).
    static std::optional<std::uint64_t> startTime(pid_t pid);
    // True while the process that started at startTime has not exited, wherever its executable
    // now lies.
    static bool isRunning(pid_t pid, std::uint64_t startTime) { return ProcessTableLinux::startTime(pid) == startTime; }
    // The X.app folder when executablePath is X.app/Contents/MacOS/<name>.
    static std::optional<std::string> bundlePathForExecutable(const std::string& executablePath);

    // A pidfd for pid (close-on-exec), or -1 with errno set (ENOSYS where the kernel has none).
    static int openPidfd(pid_t pid);
    // Sends signal to pid only while it is still the process that started at startTime.
    // True when the signal was sent.
    static bool sendSignal(pid_t pid, std::uint64_t startTime, int signal);
};

}  // namespace platform::linux_backend
