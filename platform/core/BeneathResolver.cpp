/*
 * Walks from a starting folder's descriptor down to a folder below it, holding one descriptor of
 * its own at a time and closing it once the next is open. openFolder checks the form of the path,
 * then tries byOpenat2, and uses byComponents when that call is unavailable or the caller chose
 * the other method. The discovery that openat2 is missing is kept in a process-wide flag, so later
 * calls skip the attempt. The caller keeps dirFd and owns the descriptor returned.
 */
#include "BeneathResolver.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <optional>
#include <string_view>

#include "FolderIdentity.h"

namespace platform {

namespace {

constexpr int folderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Gives up fd and returns -1 with errno set to code.
int fail(int fd, int code)
{
    if (fd >= 0)
        ::close(fd);
    // Set after the close, which may itself change errno.
    errno = code;
    return -1;
}

int byComponents(int dirFd, std::string_view relative)
{
    std::optional<FolderIdentity> top = FolderIdentity::of(dirFd);
    if (!top)
        return -1;
    // Works on a duplicate, so that the loop can close current in each round without closing the
    // caller's descriptor.
    int current = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    std::size_t start = 0;
    while (current >= 0 && start < relative.size()) {
        std::size_t slash = relative.find('/', start);
        if (slash == std::string_view::npos)
            slash = relative.size();
        const std::string name(relative.substr(start, slash - start));
        // For "a/b" the first round takes "a" and sets start to 2; the second takes "b" and sets
        // start to 4, past the end, which stops the loop.
        start = slash + 1;
        int next = ::openat(current, name.c_str(), folderFlags | O_NOFOLLOW);
        if (next < 0) {
            int code = errno;
            // O_PATH with O_NOFOLLOW would open a link itself; O_DIRECTORY turns that into
            // ENOTDIR, which says less than it should.
            struct stat st {};
            if (code == ENOTDIR && ::fstatat(current, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                code = ELOOP;
            return fail(current, code);
        }
        ::close(current);
        current = next;
        std::optional<FolderIdentity> here = FolderIdentity::of(current);
        if (!here)
            return fail(current, errno);
        // Compared on the opened descriptor rather than by name, so a later change at that name
        // cannot affect the answer.
        if (!here->sameMount(*top))
            return fail(current, EXDEV);
    }
    return current;
}

#ifdef SYS_openat2
// Where openat2 is missing (an older kernel, or a sandbox that refuses unknown calls).
std::atomic<bool> openat2Missing{false};

// Splits relative, at separators, into pieces short enough for one call each.
int byOpenat2(int dirFd, std::string_view relative, bool& unavailable)
{
    open_how how {};
    how.flags = folderFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV | RESOLVE_NO_MAGICLINKS;
    int current = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    std::size_t start = 0;
    while (current >= 0 && start < relative.size()) {
        std::size_t end = relative.size();
        // The kernel's limit of PATH_MAX counts the terminating null, so a piece holds at most
        // PATH_MAX - 1 characters. Each further piece is resolved from the folder the previous one
        // reached, under the same restrictions.
        if (end - start >= PATH_MAX) {
            end = relative.rfind('/', start + PATH_MAX - 1);
            // No separator after start within reach means that a single component is too long to
            // pass.
            if (end == std::string_view::npos || end <= start)
                return fail(current, ENAMETOOLONG);
        }
        const std::string piece(relative.substr(start, end - start));
        start = end + 1;
        long fd = -1;
        // The kernel answers EAGAIN when a concurrent rename or mount keeps it from vouching for
        // the result; after three such answers the error goes to the caller.
        for (int attempt = 0; attempt < 3; ++attempt) {
            fd = ::syscall(SYS_openat2, current, piece.c_str(), &how, sizeof how);
            if (fd >= 0 || errno != EAGAIN)
                break;
        }
        if (fd < 0) {
            int code = errno;
            unavailable = code == ENOSYS || code == EPERM;
            return fail(current, code);
        }
        ::close(current);
        current = static_cast<int>(fd);
    }
    return current;
}
#endif

}  // namespace

bool BeneathResolver::isPlainRelativePath(std::string_view relative)
{
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = relative.find('/', start);
        std::string_view name = relative.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // An empty name is what a leading, doubled or trailing separator leaves: "a/" yields "a"
        // and then "".
        if (name.empty() || name == "." || name == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

int BeneathResolver::openFolder(int dirFd, const std::string& relative, Method method)
{
    // Comes before the form check, which rejects an empty path. FileManager relies on this for
    // entries directly in the starting folder.
    if (relative.empty())
        return ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (!isPlainRelativePath(relative))
        return fail(-1, EINVAL);
#ifdef SYS_openat2
    if (method == Method::Best && !openat2Missing.load(std::memory_order_relaxed)) {
        bool unavailable = false;
        int fd = byOpenat2(dirFd, relative, unavailable);
        if (!unavailable)
            return fd;
        // Relaxed order is enough: a thread that has not yet seen the flag merely tries openat2
        // once more.
        openat2Missing.store(true, std::memory_order_relaxed);
    }
#endif
    return byComponents(dirFd, relative);
}

}  // namespace platform
