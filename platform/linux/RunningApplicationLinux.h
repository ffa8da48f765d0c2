#pragma once

#include <sys/types.h>

#include <cstdint>

#include <platform/RunningApplication.h>

namespace platform::linux_backend {

// A process running an executable from inside an application bundle, named by its pid and
// its start time so that a reused pid is never taken for it.
class RunningApplicationLinux : public RunningApplication {
public:
    RunningApplicationLinux(pid_t pid, std::uint64_t startTime, std::string bundlePath, std::optional<std::string> bundleIdentifier);

    std::optional<std::string> bundleIdentifier() const override { return m_bundleIdentifier; }
    // The file URL of the X.app folder, ending in "/".
    std::optional<Url> bundleURL() const override;
    // SIGTERM, the ordinary quit request, to this very process while it still runs.
    bool terminate() override;

    pid_t processIdentifier() const { return m_pid; }
    std::uint64_t startTime() const { return m_startTime; }
    const std::string& bundlePath() const { return m_bundlePath; }

private:
    pid_t m_pid;
    std::uint64_t m_startTime;
    std::string m_bundlePath;
    std::optional<std::string> m_bundleIdentifier;
};

}  // namespace platform::linux_backend
