#include <platform/FileManager.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "BeneathResolver.h"
#include "DirectoryEnumeratorPosix.h"
#include "FolderIdentity.h"
#include "FolderStack.h"

namespace platform {

namespace {

constexpr int openFolderFlags = O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC;

// Keeps the first failure of a removal; later ones are mostly its consequences.
void noteFailure(std::optional<Error>& first, const std::string& path, int code, const char* reason = nullptr)
{
    if (!first)
        first = Error{"NSPOSIXErrorDomain", code, "cannot remove " + path + ": " + (reason ? reason : std::strerror(code))};
}

constexpr const char* mountedThere = "another file system is mounted there";

// The end of a removal: hands its first failure to the caller, and says whether there was none.
bool finished(const std::optional<Error>& failure, std::optional<Error>* error)
{
    if (failure && error)
        *error = failure;
    return !failure;
}

struct ChildOutcome {
    int folderFd = -1;  // >= 0: a folder that still has to be emptied and removed
    int code = 0;       // errno of a failure, 0 otherwise
};

// Removes the entry name of the folder at dirFd when it is not a folder, or opens it when it is.
// The hint from the folder listing may be stale: the entry is tried the other way when the
// system says it is of the other kind, a bounded number of times. A link is always unlinked.
ChildOutcome removeOrOpenChild(int dirFd, const std::string& name, bool looksLikeFolder)
{
    int code = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (looksLikeFolder) {
            int fd = ::openat(dirFd, name.c_str(), openFolderFlags);
            if (fd >= 0)
                return {fd, 0};
            code = errno;
            if (code == ENOTDIR || code == ELOOP) {
                looksLikeFolder = false;
                continue;
            }
            // An unreadable folder can still go when it is empty.
            if (code != ENOENT && ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0)
                return {};
            return {-1, code};
        }
        if (::unlinkat(dirFd, name.c_str(), 0) == 0)
            return {};
        code = errno;
        if (code == EISDIR || code == EPERM) {
            looksLikeFolder = true;
            continue;
        }
        return {-1, code};
    }
    return {-1, code};
}

std::string joined(const std::string& top, const std::string& relative)
{
    if (relative.empty())
        return top;
    return top == "/" ? top + relative : top + "/" + relative;
}

// Empties the folder open at topFd (owned), best effort, working only through descriptors and
// never entering another file system below it.
void emptyFolder(int topFd, const std::string& topPath, std::optional<Error>& failure)
{
    FolderStack folders(FolderStack::Mounts::Stay);
    if (int code = folders.push(topFd, std::string()))
        noteFailure(failure, topPath, code);
    while (!folders.empty()) {
        std::size_t lost = 0;
        int fd = folders.currentFd(lost);
        if (fd < 0) {
            // Moved or replaced behind our back: leave whatever it is now alone.
            int code = errno;
            noteFailure(failure, joined(topPath, folders.relativePathOfLevel(lost)), code);
            folders.popTo(lost);
            continue;
        }
        if (std::optional<FolderStack::Entry> entry = folders.nextEntry()) {
            ChildOutcome outcome = removeOrOpenChild(fd, entry->name, entry->isFolder);
            if (outcome.folderFd >= 0) {
                const std::size_t depth = folders.depth();
                int code = folders.push(outcome.folderFd, entry->name);
                if (code == EXDEV && folders.depth() == depth)
                    noteFailure(failure, joined(topPath, folders.relativePath(entry->name)), code, mountedThere);
                else if (code != 0)
                    noteFailure(failure, joined(topPath, folders.relativePath(std::string())), code);
            } else if (outcome.code != 0 && outcome.code != ENOENT) {
                noteFailure(failure, joined(topPath, folders.relativePath(entry->name)), outcome.code);
            }
            continue;
        }
        std::string name = folders.currentName();
        folders.pop();
        if (folders.empty())
            break;  // the top itself is removed by the caller
        int parent = folders.currentFd(lost);
        if (parent < 0) {
            int code = errno;
            noteFailure(failure, joined(topPath, folders.relativePathOfLevel(lost)), code);
            folders.popTo(lost);
            continue;
        }
        // By name: should a link have taken the folder's place, AT_REMOVEDIR refuses it.
        if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
            int code = errno;
            noteFailure(failure, joined(topPath, folders.relativePath(name)), code);
        }
    }
}

// Removes the entry name of the folder open at parentFd: a file or a link by unlinking it, a
// folder with everything in it. A folder that is the root of another mount than parentFd's is
// left alone unless mayBeMountPoint.
void removeEntry(int parentFd, const std::string& name, const std::string& shown, bool mayBeMountPoint,
    std::optional<Error>& failure)
{
    struct stat st {};
    if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        int code = errno;
        noteFailure(failure, shown, code);
        return;
    }
    ChildOutcome outcome = removeOrOpenChild(parentFd, name, S_ISDIR(st.st_mode));
    if (outcome.folderFd < 0) {
        if (outcome.code != 0)
            noteFailure(failure, shown, outcome.code);
        return;
    }
    if (!mayBeMountPoint) {
        std::optional<FolderIdentity> parent = FolderIdentity::of(parentFd);
        std::optional<FolderIdentity> folder = parent ? FolderIdentity::of(outcome.folderFd) : std::nullopt;
        if (!folder || !folder->sameMount(*parent)) {
            int code = folder ? EXDEV : errno;
            ::close(outcome.folderFd);
            noteFailure(failure, shown, code, code == EXDEV ? mountedThere : nullptr);
            return;
        }
    }
    emptyFolder(outcome.folderFd, shown, failure);
    if (::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0) {
        int code = errno;
        noteFailure(failure, shown, code);
    }
}

// Splits a path into its folder and its last component; returns it without trailing separators.
std::string splitPath(const std::string& path, std::string& folder, std::string& name)
{
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    auto slash = trimmed.rfind('/');
    if (slash == std::string::npos) {
        folder = std::string(1, '.');
        name = trimmed;
    } else {
        folder = trimmed.substr(0, slash == 0 ? 1 : slash);
        name = trimmed.substr(slash + 1);
    }
    return trimmed;
}

// Only used as the base of *at calls, so a folder we may not list is no obstacle.
int openBase(const std::string& folder)
{
#ifdef O_PATH
    return ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
}

// Why a folder on the way from a folder to an entry below it could not be opened.
const char* reasonOnTheWay(int code)
{
    switch (code) {
    case ELOOP:
        return "a folder on the way to it is a symbolic link, which is not followed";
    case ENOTDIR:
        return "a folder on the way to it is no longer a folder";
    case EXDEV:
        return "the way to it crosses into another file system";
    default:
        return nullptr;
    }
}

}  // namespace

bool FileManager::fileExistsAtPath(const std::string& path) const
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool FileManager::fileExistsAtPath(const std::string& path, bool* isDirectory) const
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return false;
    if (isDirectory)
        *isDirectory = S_ISDIR(st.st_mode);
    return true;
}

bool FileManager::removeItemAtPath(const std::string& path, std::optional<Error>* error) const
{
    std::optional<Error> failure;

    std::string folder;
    std::string name;
    const std::string shown = splitPath(path, folder, name);
    if (path.empty()) {
        noteFailure(failure, path, ENOENT);
        return finished(failure, error);
    }
    if (name.empty()) {
        noteFailure(failure, shown, EBUSY);  // the root folder
        return finished(failure, error);
    }
    if (name == "." || name == "..") {
        noteFailure(failure, shown, EINVAL);
        return finished(failure, error);
    }

    int parent = openBase(folder);
    if (parent < 0) {
        int code = errno;
        noteFailure(failure, shown, code);
        return finished(failure, error);
    }
    // The item named is removed whatever it is, a mount point included; nothing below it is
    // taken from another file system.
    removeEntry(parent, name, shown, true, failure);
    ::close(parent);
    return finished(failure, error);
}

bool FileManager::removeItemAtPathBelowFolder(const std::string& relativePath, const std::string& folder,
    std::optional<Error>* error) const
{
    std::optional<Error> failure;
    const std::string shown = joined(folder, relativePath);
    auto slash = relativePath.rfind('/');
    const std::string parentPath = slash == std::string::npos ? std::string() : relativePath.substr(0, slash);
    const std::string name = slash == std::string::npos ? relativePath : relativePath.substr(slash + 1);

    int top = folder.empty() ? -1 : openBase(folder);
    if (top < 0) {
        noteFailure(failure, shown, folder.empty() ? ENOENT : errno);
    } else {
        int parent = -1;
        if (!BeneathResolver::isPlainRelativePath(relativePath))
            errno = EINVAL;
        else
            parent = BeneathResolver::openFolder(top, parentPath);
        if (parent < 0) {
            int code = errno;
            noteFailure(failure, shown, code, reasonOnTheWay(code));
        } else {
            removeEntry(parent, name, shown, false, failure);
            ::close(parent);
        }
        ::close(top);
    }
    return finished(failure, error);
}

std::unique_ptr<DirectoryEnumerator> FileManager::enumeratorAtPath(const std::string& path,
    EnumerationErrorHandler errorHandler) const
{
    return DirectoryEnumeratorPosix::open(path, std::move(errorHandler));
}

}  // namespace platform
