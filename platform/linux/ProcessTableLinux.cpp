/*
 * Reads /proc afresh for each snapshot, keeps the processes that run from inside an application
 * bundle, and tells applications from the workers they forked. bundleProcesses builds the entries;
 * applicationProcesses works from that list alone, without going back to /proc. Nothing is
 * remembered between calls, so a caller has to pass in the workers it learned from earlier
 * snapshots. A process may end between two reads, so a failed read means "skip it", and sendSignal
 * compares the start time again before it signals.
 */
#include "ProcessTableLinux.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include <platform/Bundle.h>

#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434
#endif
#ifndef SYS_pidfd_send_signal
#define SYS_pidfd_send_signal 424
#endif

namespace platform::linux_backend {

namespace {

std::optional<std::string> readLink(const std::string& path)
{
    // readlink adds no NUL and cuts a long target without an error, so a completely filled buffer
    // counts as cut off: the longest target accepted is 4095 bytes.
    std::string buffer(4096, '\0');
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size())
        return std::nullopt;
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}

// "/a", "a" and "/" all give "/", so climbing past the root stays there instead of failing.
std::string parentOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string lastComponent(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

struct StatFields {
    pid_t parent = 0;
    std::uint64_t startTime = 0;
};

// The parent and start time from /proc/<pid>/stat; nothing for a process that has ended,
// a zombie included (only its parent's wait keeps it listed).
std::optional<StatFields> readStat(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!in || !std::getline(in, line))
        return std::nullopt;
    // The command name in parentheses may hold blanks and parentheses: count from the last one.
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    // For "42 (a) b) S 7 ..." this leaves " S 7 ...", so the first field read is the state.
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    StatFields result;
    // Field 3 (state) is the first after the name; the parent is field 4, the start time field 22.
    for (int index = 3; index <= 22; ++index) {
        if (!(fields >> field))
            return std::nullopt;
        if (index == 3 && (field == "Z" || field == "X"))
            return std::nullopt;
        if (index == 4)
            result.parent = static_cast<pid_t>(std::strtol(field.c_str(), nullptr, 10));
    }
    // The loop ends with field 22 still in field; text that is not wholly a number is refused
    // rather than read as start time 0.
    char* end = nullptr;
    const unsigned long long value = std::strtoull(field.c_str(), &end, 10);
    if (end == field.c_str() || *end != '\0')
        return std::nullopt;
    result.startTime = static_cast<std::uint64_t>(value);
    return result;
}

}  // namespace

std::optional<std::uint64_t> ProcessTableLinux::startTime(pid_t pid)
{
    auto fields = readStat(pid);
    return fields ? std::optional<std::uint64_t>(fields->startTime) : std::nullopt;
}

// Works on the text alone. /opt/X.app/Contents/MacOS/run climbs to /opt/X.app; the executable's
// own name is not looked at.
std::optional<std::string> ProcessTableLinux::bundlePathForExecutable(const std::string& executablePath)
{
    const std::string macOS = parentOf(executablePath);
    const std::string contents = parentOf(macOS);
    const std::string bundle = parentOf(contents);
    if (lastComponent(macOS) != "MacOS" || lastComponent(contents) != "Contents")
        return std::nullopt;
    const std::string name = lastComponent(bundle);
    // A folder called just ".app" has no name before the suffix and is refused.
    if (name.size() <= 4 || !endsWith(name, ".app"))
        return std::nullopt;
    return bundle;
}

std::vector<ProcessTableLinux::Entry> ProcessTableLinux::bundleProcesses()
{
    std::vector<Entry> found;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return found;
    const uid_t user = ::getuid();
    std::map<std::string, std::optional<std::string>> identifiers;  // read each Info.plist once
    while (const dirent* item = ::readdir(proc)) {
        // /proc also lists entries such as "self" and "meminfo"; only names that are a positive
        // number throughout are processes.
        char* end = nullptr;
        const long pid = std::strtol(item->d_name, &end, 10);
        if (end == item->d_name || *end != '\0' || pid <= 0)
            continue;
        const std::string folder = std::string("/proc/") + item->d_name;
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0 || st.st_uid != user)
            continue;
        auto executable = readLink(folder + "/exe");  // fails for zombies: they have ended
        if (!executable)
            continue;
        auto bundlePath = bundlePathForExecutable(*executable);
        if (!bundlePath)
            continue;
        auto fields = readStat(static_cast<pid_t>(pid));
        // Following the exe link reaches the running file itself, even after its path was renamed
        // or removed.
        struct stat file {};
        if (!fields || ::stat((folder + "/exe").c_str(), &file) != 0)
            continue;
        // A missing identifier is remembered too, so a bundle without one is not read again for
        // its next process.
        auto known = identifiers.find(*bundlePath);
        if (known == identifiers.end())
            known = identifiers.emplace(*bundlePath, Bundle(*bundlePath).bundleIdentifier()).first;
        found.push_back({static_cast<pid_t>(pid), fields->parent, fields->startTime, *bundlePath,
            {static_cast<std::uint64_t>(file.st_dev), static_cast<std::uint64_t>(file.st_ino)}, known->second});
    }
    ::closedir(proc);
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        return a.startTime != b.startTime ? a.startTime < b.startTime : a.pid < b.pid;
    });
    return found;
}

std::vector<ProcessTableLinux::Entry> ProcessTableLinux::applicationProcesses(
    const std::vector<Entry>& processes, const std::set<Key>& knownWorkers, std::set<Key>* workers)
{
    // The pointers refer into processes, which outlives this map.
    std::map<pid_t, const Entry*> byPid;
    for (const Entry& entry : processes)
        byPid[entry.pid] = &entry;
    std::vector<Entry> applications;
    for (const Entry& entry : processes) {
        // Once its application ends, a worker gets another parent and the lookup below no longer
        // recognises it; only its key in knownWorkers still does.
        bool forked = knownWorkers.contains(entry.key());
        if (auto parent = byPid.find(entry.parent); !forked && parent != byPid.end()) {
            const Entry& candidate = *parent->second;
            // A parent that started later than its child cannot have forked it. Equal times are
            // allowed because ticks are coarse: a child forked within the tick of its parent's
            // start has the same value.
            forked = candidate.startTime <= entry.startTime
                && (candidate.bundlePath == entry.bundlePath || candidate.executable == entry.executable);
        }
        if (!forked)
            applications.push_back(entry);
        else if (workers)
            workers->insert(entry.key());
    }
    return applications;
}

int ProcessTableLinux::openPidfd(pid_t pid)
{
    // A pidfd is close-on-exec from the start.
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

bool ProcessTableLinux::sendSignal(pid_t pid, std::uint64_t startTime, int signal)
{
    // Zero and negative pids would address process groups in kill. The qualified name is needed as
    // the parameter hides the function; an ended process gives nothing, which equals no start
    // time.
    if (pid <= 0 || ProcessTableLinux::startTime(pid) != startTime)
        return false;
    const int pidfd = openPidfd(pid);
    if (pidfd >= 0) {
        // The pidfd pins the process: once its start time matches, the signal reaches that one.
        bool sent = false;
        // The pid may have passed to another process between the first check and the opening, so
        // the check is repeated now that the pidfd is held.
        if (ProcessTableLinux::startTime(pid) == startTime)
            sent = ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
        ::close(pidfd);
        return sent;
    }
    // errno is still the one openPidfd left, so no other call may come in between. ESRCH, for one,
    // means the process is gone.
    if (errno != ENOSYS && errno != EPERM)  // EPERM: a sandbox that filters the call
        return false;
    // No pidfd: the start time was checked just before, which leaves only a tiny window.
    return ::kill(pid, signal) == 0;
}

}  // namespace platform::linux_backend
