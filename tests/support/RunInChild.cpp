/*
 * Runs a test body in a forked child and returns its text through a pipe; a failed step in either
 * process gives no value.
 */
#include "RunInChild.h"

#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

std::optional<std::string> runInChild(const std::function<bool()>& prepare, const std::function<std::string()>& body)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return std::nullopt;
    pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (!prepare())
            ::_exit(3);
        std::string text = body();
        bool sent = ::write(channel[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(sent ? 0 : 4);
    }
    ::close(channel[1]);
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    // Drained before waitpid, because a child writing more than the pipe holds would block while
    // the parent waited for its exit.
    while (child > 0 && (got = ::read(channel[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}

}  // namespace testsupport
