#pragma once

#include <functional>
#include <optional>
#include <string>

namespace testsupport {

// Runs prepare and then body in a forked child process and gives the text body returned, or
// nothing when prepare said no (returned false) or the child did not end normally. What the
// child changes in its own process (its user, its mount namespace) stays there.
std::optional<std::string> runInChild(const std::function<bool()>& prepare, const std::function<std::string()>& body);

}  // namespace testsupport
