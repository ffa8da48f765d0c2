#include "RunInMountNamespace.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "RunInChild.h"

namespace testsupport {

std::optional<std::string> runInPrivateMountNamespace(const std::function<std::string()>& body, std::string& whyNot)
{
    if (::geteuid() != 0) {
        whyNot = "bind mounts in a private mount namespace need root";
        return std::nullopt;
    }
    std::optional<std::string> text = runInChild(
        [] {
            // Private from the root down, so that nothing mounted here propagates out.
            return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        },
        [&]() -> std::string {
            // What failed comes back as the text, for the test's comparison to show.
            try {
                return body();
            } catch (const std::exception& failure) {
                return std::string("failed in the mount namespace: ") + failure.what();
            }
        });
    if (!text)
        whyNot = "no private mount namespace could be made here (unshare or making / private failed)";
    return text;
}

void bindMount(const std::string& source, const std::string& target)
{
    if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
        throw std::runtime_error("bind mount of " + source + " on " + target + ": " + std::strerror(errno));
}

}  // namespace testsupport
