#include "ApplicationLauncherLinux.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include <platform/Bundle.h>
#include <platform/FileManager.h>

#include "ProcessTableLinux.h"

extern char** environ;

namespace platform::linux_backend {

namespace {

constexpr const char* CocoaErrorDomain = "NSCocoaErrorDomain";
constexpr const char* PosixErrorDomain = "NSPOSIXErrorDomain";
constexpr int FileNoSuchFileError = 4;
constexpr int FileReadUnsupportedSchemeError = 262;
constexpr int FileReadCorruptFileError = 259;

// What the launching processes report through the pipe: the new pid, or a failed step.
struct Report {
    // The grandchild writes Started before exec, so a failing exec yields two reports: Started
    // with the pid, then ExecFailed with errno. ForkFailed comes from the intermediate process and
    // stands alone.
    enum Kind : int { Started, ForkFailed, ExecFailed } kind;
    int value;  // the pid, or errno
};

void fail(std::optional<Error>* error, const char* domain, int code, const Url& url, const std::string& reason)
{
    if (error)
        *error = Error{domain, code, "The application at " + url.absoluteString() + " cannot be launched: " + reason};
}

void writeReport(int fd, Report report)
{
    // Only async-signal-safe calls between fork and exec.
    const char* bytes = reinterpret_cast<const char*>(&report);
    std::size_t left = sizeof report;
    // Goes on after a partial write or an interrupted call. Any other error gives up, as the child
    // has no second channel to report on.
    while (left > 0) {
        const ssize_t written = ::write(fd, bytes, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        bytes += written;
        left -= static_cast<std::size_t>(written);
    }
}

// Reads one report; false at end of file (the pipe closed on exec).
bool readReport(int fd, Report* report)
{
    char* bytes = reinterpret_cast<char*>(report);
    std::size_t got = 0;
    // A short read keeps what it got and continues. End of file in the middle of a record also
    // gives false and leaves *report partly filled, so its contents count only after true.
    while (got < sizeof *report) {
        const ssize_t n = ::read(fd, bytes + got, sizeof *report - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

[[noreturn]] void runGrandchild(int reportFd, const char* executable, char* const* argv, char* const* envp, const char* home)
{
    // The pid has to go out before exec: fork returned it only to the intermediate process, which
    // does not pass it on.
    writeReport(reportFd, {Report::Started, static_cast<int>(::getpid())});
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Ignored or blocked signals would carry over into the application.
    for (int number : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD, SIGQUIT})
        ::signal(number, SIG_DFL);
    // When descriptor 0 is free, open returns 0 itself; it is then already in place and must stay
    // open.
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0 && null != STDIN_FILENO) {
        ::dup2(null, STDIN_FILENO);
        ::close(null);
    }
    if (!home || ::chdir(home) != 0)
        (void)::chdir("/");
    ::execve(executable, argv, envp);
    // execve returns only on failure. On success the close-on-exec flag closes this write end and
    // the parent reads end of file instead.
    writeReport(reportFd, {Report::ExecFailed, errno});
    ::_exit(127);
}

}  // namespace

std::shared_ptr<RunningApplicationLinux> ApplicationLauncherLinux::launch(
    const Url& url, const PlistDict* configuration, std::optional<Error>* error, const RunningLookup& running)
{
    auto path = url.isFileURL() ? url.path() : std::nullopt;
    if (!path || path->empty() || (*path)[0] != '/') {
        fail(error, CocoaErrorDomain, FileReadUnsupportedSchemeError, url, "it is not a file URL");
        return nullptr;
    }
    std::string bundlePath = *path;
    while (bundlePath.size() > 1 && bundlePath.back() == '/')
        bundlePath.pop_back();
    const FileManager files;  // holds no state; the launcher also works without an installed platform
    bool isDirectory = false;
    if (!files.fileExistsAtPath(bundlePath, &isDirectory) || !isDirectory) {
        fail(error, CocoaErrorDomain, FileNoSuchFileError, url, "there is no such folder");
        return nullptr;
    }
    // The running process names its bundle by the resolved path; the launched one does too.
    if (char* resolved = ::realpath(bundlePath.c_str(), nullptr)) {
        bundlePath = resolved;
        std::free(resolved);
    }
    if (running) {
        if (auto already = running(bundlePath))
            return already;
    }
    if (!files.fileExistsAtPath(bundlePath + "/Contents/Info.plist", &isDirectory) || isDirectory) {
        fail(error, CocoaErrorDomain, FileNoSuchFileError, url, "it is not an application bundle (no Contents/Info.plist)");
        return nullptr;
    }
    const Bundle bundle(bundlePath);
    const auto executableName = bundle.infoDictionary().stringForKey("CFBundleExecutable");
    if (!executableName || executableName->empty() || *executableName == "." || *executableName == ".."
        || executableName->find('/') != std::string::npos) {
        fail(error, CocoaErrorDomain, FileReadCorruptFileError, url, "its Info.plist names no executable (CFBundleExecutable)");
        return nullptr;
    }
    const std::string executable = bundlePath + "/Contents/MacOS/" + *executableName;

    std::vector<std::string> arguments {executable};
    std::map<std::string, std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos)
            environment[text.substr(0, equals)] = text.substr(equals + 1);
    }
    if (configuration) {
        if (auto found = configuration->find(ArgumentsKey); found != configuration->end()) {
            const PlistArray* list = found->second.array();
            if (!list) {
                fail(error, PosixErrorDomain, EINVAL, url, std::string(ArgumentsKey) + " is not an array of strings");
                return nullptr;
            }
            for (const PropertyList& item : *list) {
                if (!item.string() || item.string()->find('\0') != std::string::npos) {
                    fail(error, PosixErrorDomain, EINVAL, url, std::string(ArgumentsKey) + " is not an array of strings");
                    return nullptr;
                }
                arguments.push_back(*item.string());
            }
        }
        if (auto found = configuration->find(EnvironmentKey); found != configuration->end()) {
            const PlistDict* variables = found->second.dict();
            if (!variables) {
                fail(error, PosixErrorDomain, EINVAL, url, std::string(EnvironmentKey) + " is not a dictionary of strings");
                return nullptr;
            }
            for (const auto& [name, value] : *variables) {
                if (name.empty() || name.find_first_of(std::string("=\0", 2)) != std::string::npos || !value.string()
                    || value.string()->find('\0') != std::string::npos) {
                    fail(error, PosixErrorDomain, EINVAL, url, std::string(EnvironmentKey) + " is not a dictionary of strings");
                    return nullptr;
                }
                environment[name] = *value.string();
            }
        }
    }

    // Everything the children need is built before fork: after it only async-signal-safe calls.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (const auto& [name, value] : environment)
        variables.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    const char* homeVariable = std::getenv("HOME");
    const std::string home = homeVariable ? homeVariable : "/";

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        fail(error, PosixErrorDomain, errno, url, std::strerror(errno));
        return nullptr;
    }
    const pid_t intermediate = ::fork();
    if (intermediate < 0) {
        const int saved = errno;
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        fail(error, PosixErrorDomain, saved, url, std::strerror(saved));
        return nullptr;
    }
    if (intermediate == 0) {
        ::close(pipeFds[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild < 0) {
            writeReport(pipeFds[1], {Report::ForkFailed, errno});
            ::_exit(127);
        }
        if (grandchild == 0)
            runGrandchild(pipeFds[1], executable.c_str(), argv.data(), envp.data(), home.c_str());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    int status = 0;
    while (::waitpid(intermediate, &status, 0) < 0 && errno == EINTR) { }

    Report report {};
    pid_t pid = 0;
    int failure = 0;
    if (!readReport(pipeFds[0], &report))
        failure = ECHILD;
    else if (report.kind != Report::Started)
        failure = report.value;
    else {
        pid = report.value;
        Report exec {};
        if (readReport(pipeFds[0], &exec))
            failure = exec.value;
    }
    ::close(pipeFds[0]);
    if (failure) {
        fail(error, PosixErrorDomain, failure, url, executable + ": " + std::strerror(failure));
        return nullptr;
    }
    // A process that has already ended again has no start time left; it still was launched.
    const auto started = ProcessTableLinux::startTime(pid);
    return std::make_shared<RunningApplicationLinux>(pid, started.value_or(0), bundlePath, bundle.bundleIdentifier());
}

}  // namespace platform::linux_backend
