#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::linux_backend {

// The current user's processes that run an executable from inside an application bundle
// (X.app/Contents/MacOS/<executable>), read from /proc. A process is named by its pid together
// with its start time, so a reused pid never passes for the process that had it before.
class ProcessTableLinux {
public:
    struct Entry {
        pid_t pid = 0;
        std::uint64_t startTime = 0;  // clock ticks after boot, /proc/<pid>/stat field 22
        std::string bundlePath;       // the X.app folder
        std::optional<std::string> bundleIdentifier;
    };

    // Every bundle process of the current user, oldest first (ties by pid).
    static std::vector<Entry> bundleProcesses();

    // The start time of pid, or nothing when no such process is left (a zombie has ended).
    static std::optional<std::uint64_t> startTime(pid_t pid);
    // The X.app folder when executablePath is X.app/Contents/MacOS/<name>.
    static std::optional<std::string> bundlePathForExecutable(const std::string& executablePath);

    // A pidfd for pid (close-on-exec), or -1 with errno set (ENOSYS where the kernel has none).
    static int openPidfd(pid_t pid);
    // Sends signal to pid only while it is still the process that started at startTime.
    // True when the signal was sent.
    static bool sendSignal(pid_t pid, std::uint64_t startTime, int signal);
};

}  // namespace platform::linux_backend
