/*
 * Describes one running bundle process and asks it to quit through ProcessTableLinux.
 */
#include "RunningApplicationLinux.h"

#include <signal.h>

#include "ProcessTableLinux.h"

namespace platform::linux_backend {

RunningApplicationLinux::RunningApplicationLinux(
    pid_t pid, std::uint64_t startTime, std::string bundlePath, std::optional<std::string> bundleIdentifier)
    : m_pid(pid)
    , m_startTime(startTime)
    , m_bundlePath(std::move(bundlePath))
    , m_bundleIdentifier(std::move(bundleIdentifier))
{
}

std::optional<Url> RunningApplicationLinux::bundleURL() const
{
    // The added slash marks the path as a folder.
    return Url::fileURLWithPath(m_bundlePath + "/");
}

bool RunningApplicationLinux::terminate()
{
    // The stored start time goes along, so a process that later got the same pid is refused.
    return ProcessTableLinux::sendSignal(m_pid, m_startTime, SIGTERM);
}

}  // namespace platform::linux_backend
