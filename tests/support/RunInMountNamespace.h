#pragma once

#include <functional>
#include <optional>
#include <string>

namespace testsupport {

// Runs body in a child process with a private mount namespace of its own, so that the mounts
// it makes (bindMount) are seen by nobody else and vanish with it. Gives body's text, or
// nothing, with the reason in whyNot, where that cannot be done (not root, no namespaces).
std::optional<std::string> runInPrivateMountNamespace(const std::function<std::string()>& body, std::string& whyNot);

// Inside such a namespace: mounts the folder source on the folder target as well. Throws on failure.
void bindMount(const std::string& source, const std::string& target);

}  // namespace testsupport
