/*
 * Creates a uniquely named folder, fills it through thin wrappers around system calls that throw
 * std::runtime_error on failure, and deletes it in the destructor. The destructor walks the tree
 * twice, first to give the owner access to the folders and then to delete from the bottom up. When
 * running as root, a callback can be executed in a forked child under another user, with its text
 * coming back through a pipe.
 */
#include "TempFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace {

constexpr uid_t nobody = 65534;

void check(bool ok, const std::string& what)
{
    if (!ok)
        throw std::runtime_error(what);
}

int unlockFolder(const char* path, const struct stat* st, int type, FTW*)
{
    // FTW_DNR marks a folder that could not be read. The owner bits are added to the existing
    // mode, so 0555 becomes 0755 and 0 becomes 0700.
    if (type == FTW_D || type == FTW_DNR)
        ::chmod(path, (st->st_mode & 07777) | S_IRWXU);
    return 0;
}

int removeEntry(const char* path, const struct stat*, int type, FTW*)
{
    // With FTW_DEPTH a folder is visited after its contents, when rmdir can succeed; links are not
    // followed and go to unlink. Returning 0 keeps the walk going even if one entry could not be
    // deleted.
    if (type == FTW_DP || type == FTW_D || type == FTW_DNR)
        ::rmdir(path);
    else
        ::unlink(path);
    return 0;
}

int giveToNobody(const char* path, const struct stat*, int, FTW*)
{
    // lchown changes a link itself, not its target. A failure returns -1, which stops nftw and
    // reaches the caller as a nonzero result.
    return ::lchown(path, nobody, nobody);
}

void collect(const std::string& base, const std::string& relative, std::vector<std::string>& out)
{
    std::string folder = relative.empty() ? base : base + "/" + relative;
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened keeps its own entry, added by the caller, but its contents
    // are missing from the result without an error.
    if (!dir)
        return;
    while (dirent* item = ::readdir(dir)) {
        std::string name = item->d_name;
        if (name == "." || name == "..")
            continue;
        std::string child = relative.empty() ? name : relative + "/" + name;
        out.push_back(child);
        struct stat st {};
        // lstat does not follow links, so a link to a folder is listed but not entered, and links
        // cannot lead the recursion in circles.
        if (::lstat((base + "/" + child).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            collect(base, child, out);
    }
    ::closedir(dir);
}

}  // namespace

TempFolder::TempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp overwrites the six X characters in place, so
    // pattern holds the real name afterwards.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/filemanager-XXXXXX";
    check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp " + pattern);
    m_root = pattern;
}

TempFolder::~TempFolder()
{
    ::nftw(m_root.c_str(), unlockFolder, 16, FTW_PHYS);
    ::nftw(m_root.c_str(), removeEntry, 16, FTW_PHYS | FTW_DEPTH);
}

void TempFolder::makeFolder(const std::string& relative) const
{
    check(::mkdir(path(relative).c_str(), 0755) == 0, "mkdir " + relative);
}

void TempFolder::writeFile(const std::string& relative, const std::string& text) const
{
    int fd = ::open(path(relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    check(fd >= 0, "create " + relative);
    // A short write counts as a failure. The result is kept until the descriptor is closed, so the
    // throwing check does not leak it.
    bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    check(written, "write " + relative);
}

void TempFolder::makeLink(const std::string& target, const std::string& relative) const
{
    check(::symlink(target.c_str(), path(relative).c_str()) == 0, "symlink " + relative);
}

void TempFolder::setMode(const std::string& relative, unsigned mode) const
{
    check(::chmod(path(relative).c_str(), mode) == 0, "chmod " + relative);
}

void TempFolder::makeChain(const std::string& relative, int levels) const
{
    int fd = ::open(path(relative).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    check(fd >= 0, "open " + relative);
    for (int i = 0; i < levels; ++i) {
        int file = ::openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        bool ok = file >= 0 && ::mkdirat(fd, "d", 0755) == 0;
        if (file >= 0)
            ::close(file);
        // Any failure on this level ends up as -1 here, and fd is closed before the check throws.
        // At most two descriptors are open at a time, whatever the number of levels.
        int next = ok ? ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        ::close(fd);
        check(next >= 0, "chain level " + std::to_string(i));
        fd = next;
    }
    ::close(fd);
}

bool TempFolder::has(const std::string& relative) const
{
    struct stat st {};
    return ::lstat(path(relative).c_str(), &st) == 0;
}

std::vector<std::string> TempFolder::listing(const std::string& relative) const
{
    std::vector<std::string> out;
    collect(relative.empty() ? m_root : path(relative), std::string(), out);
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<std::string> TempFolder::runUnprivileged(const std::function<std::string()>& body) const
{
    if (::geteuid() != 0)
        return body();
    // mkdtemp gives the folder mode 0700 for its creator, so it must change owner before the other
    // user can work in it.
    if (::nftw(m_root.c_str(), giveToNobody, 16, FTW_PHYS) != 0 || ::chmod(m_root.c_str(), 0755) != 0)
        return std::nullopt;
    int channel[2];
    if (::pipe(channel) != 0)
        return std::nullopt;
    pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(3);
        if (::access(m_root.c_str(), R_OK | W_OK | X_OK) != 0)
            ::_exit(5);  // a temporary directory that user cannot reach
        // The child leaves through _exit below, which runs no destructors, so its copy of this
        // object does not delete the folder the parent still uses.
        std::string text = body();
        bool sent = ::write(channel[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(sent ? 0 : 4);
    }
    ::close(channel[1]);
    // The pipe is read to its end before waitpid, because a child writing more than the pipe can
    // hold would otherwise block while the parent waits for it.
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while (child > 0 && (got = ::read(channel[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    // Any exit status but 0 discards the text: 3 for a failed switch of user, 4 for an incomplete
    // write, 5 for a folder out of reach.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}
