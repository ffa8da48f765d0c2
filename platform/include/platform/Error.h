#pragma once

#include <string>

namespace platform {

// An error object as the platform hands it out: a domain, a code and a readable description.
struct Error {
    std::string domain;
    int code = 0;
    std::string localizedDescription;

    // The readable form that log lines use in place of "%@".
    std::string description() const;
};

}  // namespace platform
