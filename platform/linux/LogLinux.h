#pragma once

#include <string>

#include <platform/Log.h>

namespace platform::linux_backend {

// One line per call on standard error, "<date> <time> <program>[<pid>] <message>", and the
// same message to the system log.
class LogLinux : public Log {
public:
    explicit LogLinux(std::string programName);
    ~LogLinux() override;
    void write(const std::string& message) override;

private:
    std::string m_programName;
};

}  // namespace platform::linux_backend
