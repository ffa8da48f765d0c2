#pragma once

#include <functional>
#include <optional>
#include <string>

namespace testsupport {

// Runs body as the unprivileged user "nobody" when the tests run as root, where file
// permissions would not apply otherwise: tree is handed over to that user first, and body runs
// in a child process whose text comes back. Without root, body runs here. Gives body's text,
// or nothing when no switch of user was possible.
std::optional<std::string> runUnprivileged(const std::string& tree, const std::function<std::string()>& body);

}  // namespace testsupport
