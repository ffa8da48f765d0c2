/*
 * Calls body directly when the effective user is not root; otherwise a forked child gives up root,
 * runs body and sends its string back through a pipe. The tree changes owner before the fork,
 * while the process still has root's rights. Whatever goes wrong in the child reaches the parent
 * as a nonzero exit status or a signal, and gives no value.
 */
#include "RunUnprivileged.h"

#include <ftw.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

constexpr uid_t nobody = 65534;

int giveToNobody(const char* path, const struct stat*, int, FTW*)
{
    return ::lchown(path, nobody, nobody);
}

}  // namespace

std::optional<std::string> runUnprivileged(const std::string& tree, const std::function<std::string()>& body)
{
    if (::geteuid() != 0)
        return body();
    if (::nftw(tree.c_str(), giveToNobody, 16, FTW_PHYS) != 0 || ::chmod(tree.c_str(), 0755) != 0)
        return std::nullopt;
    int channel[2];
    if (::pipe(channel) != 0)
        return std::nullopt;
    pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // The user is switched last, since without root the groups could no longer be changed.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(3);
        if (::access(tree.c_str(), R_OK | W_OK | X_OK) != 0)
            ::_exit(5);  // a temporary directory that user cannot reach
        std::string text = body();
        bool sent = ::write(channel[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(sent ? 0 : 4);
    }
    ::close(channel[1]);
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    // Drained before waitpid: a child whose text overfills the pipe would otherwise never finish
    // writing.
    while (child > 0 && (got = ::read(channel[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}

}  // namespace testsupport
