#include "LogLinux.h"

#include <sys/time.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace platform::linux_backend {

LogLinux::LogLinux(std::string programName)
    : m_programName(std::move(programName))
{
    // openlog keeps the pointer: m_programName lives as long as the log.
    ::openlog(m_programName.c_str(), LOG_PID, LOG_USER);
}

LogLinux::~LogLinux()
{
    ::closelog();
}

void LogLinux::write(const std::string& message)
{
    timeval now {};
    ::gettimeofday(&now, nullptr);
    tm local {};
    ::localtime_r(&now.tv_sec, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::string line = std::string(stamp) + "." + std::to_string(now.tv_usec / 1000 + 1000).substr(1) + " "
        + m_programName + "[" + std::to_string(::getpid()) + "] " + message + "\n";
    // One write call, so lines of concurrent processes do not interleave.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    ::syslog(LOG_NOTICE, "%s", message.c_str());
}

}  // namespace platform::linux_backend
