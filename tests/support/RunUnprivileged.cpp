/*
 * Hands a tree to an unprivileged user and runs a callback as that user in a child process when
 * started as root, and runs it in place otherwise.
 */
#include "RunUnprivileged.h"

#include <ftw.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "RunInChild.h"

namespace testsupport {

namespace {

constexpr uid_t nobody = 65534;

int giveToNobody(const char* path, const struct stat*, int, FTW*)
{
    // Changes a link itself, so its target keeps its owner.
    return ::lchown(path, nobody, nobody);
}

}  // namespace

std::optional<std::string> runUnprivileged(const std::string& tree, const std::function<std::string()>& body)
{
    if (::geteuid() != 0)
        return body();
    if (::nftw(tree.c_str(), giveToNobody, 16, FTW_PHYS) != 0 || ::chmod(tree.c_str(), 0755) != 0)
        return std::nullopt;
    return runInChild(
        [&] {
            // Groups go first: once setuid has dropped root, setgroups and setgid would be
            // refused.
            return ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0
                // A temporary directory that user cannot reach would make every test fail.
                && ::access(tree.c_str(), R_OK | W_OK | X_OK) == 0;
        },
        body);
}

}  // namespace testsupport
