#pragma once

#include <string>

namespace platform {

// The system log: free text, one line per call, no levels.
class Log {
public:
    virtual ~Log() = default;
    virtual void write(const std::string& message) = 0;
};

// Writes one message to the installed platform's log.
void log(const std::string& message);

}  // namespace platform
