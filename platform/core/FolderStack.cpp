/*
 * Keeps the state of a walk through nested folders: push reads a folder's entries in full,
 * nextEntry hands them out one by one, and pop returns to the parent. Because the entries are
 * already in memory, makeRoom can close a parent's descriptor while the walk is deeper, and
 * currentFd opens it again on demand. A closed level has fd -1, and m_openCount must equal the
 * number of levels that do not. pop, nextEntry and currentFd need a non-empty stack.
 */
#include "FolderStack.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {

// Reads every entry of the folder open at fd, without moving or closing fd.
int readEntries(int fd, std::vector<FolderStack::Entry>& entries)
{
    // Opening "." gives a separate file description with its own read position, and closedir() can
    // close it without touching fd; dup() would share the position.
    int copy = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0)
        return errno;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        int code = errno;
        ::close(copy);
        return code;
    }
    int code = 0;
    for (;;) {
        // readdir() returns null both at the end and on failure; only a cleared errno tells them
        // apart.
        errno = 0;
        dirent* item = ::readdir(dir);
        if (!item) {
            code = errno;
            break;
        }
        std::string name = item->d_name;
        if (name == "." || name == "..")
            continue;
        bool isFolder = item->d_type == DT_DIR;
        // Some file systems do not report a type, so ask for it; an entry that cannot be examined
        // counts as no folder.
        if (item->d_type == DT_UNKNOWN) {
            struct stat st {};
            isFolder = ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back({std::move(name), isFolder});
    }
    ::closedir(dir);
    return code;
}

}  // namespace

// makeRoom spares the top and the level in use, so a cap of 1 could not be kept; the minimum of 3
// leaves one more.
FolderStack::FolderStack(std::size_t maxOpen)
    : m_maxOpen(std::max<std::size_t>(maxOpen, 3))
{
}

FolderStack::~FolderStack()
{
    popTo(0);
}

int FolderStack::push(int fd, const std::string& name)
{
    Level level;
    level.name = name;
    level.fd = fd;
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        level.device = st.st_dev;
        level.inode = st.st_ino;
    }
    int code = readEntries(fd, level.entries);
    m_levels.push_back(std::move(level));
    ++m_openCount;
    makeRoom(m_levels.size() - 1);
    return code;
}

void FolderStack::pop()
{
    closeLevel(m_levels.back());
    m_levels.pop_back();
}

void FolderStack::popTo(std::size_t level)
{
    while (m_levels.size() > level)
        pop();
}

std::optional<FolderStack::Entry> FolderStack::nextEntry()
{
    Level& level = m_levels.back();
    if (level.next >= level.entries.size()) {
        // Frees the memory of a finished folder while it stays on the stack; later calls find no
        // entries and return nullopt again.
        level.entries.clear();
        level.entries.shrink_to_fit();
        level.next = 0;
        return std::nullopt;
    }
    return std::move(level.entries[level.next++]);
}

int FolderStack::currentFd(std::size_t& lostLevel)
{
    std::size_t last = m_levels.size() - 1;
    if (m_levels[last].fd >= 0)
        return m_levels[last].fd;
    std::size_t open = last;
    while (m_levels[open].fd < 0)
        --open;  // the top is never closed
    // Levels open + 1 to last are all closed here. Each is opened from the one above it, so
    // makeRoom(k) must spare level k, which the next round opens from.
    for (std::size_t k = open + 1; k <= last; ++k) {
        Level& level = m_levels[k];
        int fd = ::openat(m_levels[k - 1].fd, level.name.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            lostLevel = k;
            return -1;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_dev != level.device || st.st_ino != level.inode) {
            ::close(fd);
            lostLevel = k;
            // A different folder under the old name is reported as gone; set after close(), which
            // may change errno.
            errno = ENOENT;
            return -1;
        }
        level.fd = fd;
        ++m_openCount;
        makeRoom(k);
    }
    return m_levels[last].fd;
}

std::string FolderStack::relativePath(const std::string& name) const
{
    std::string path = relativePathOfLevel(m_levels.size() - 1);
    if (name.empty())
        return path;
    return path.empty() ? name : path + "/" + name;
}

std::string FolderStack::relativePathOfLevel(std::size_t level) const
{
    std::string path;
    // Starts at 1 because the top's name is not part of the path: levels top, "a", "b" give "a/b".
    // The second bound also yields "" for an empty stack, where size() - 1 wraps around.
    for (std::size_t i = 1; i <= level && i < m_levels.size(); ++i) {
        if (!path.empty())
            path += '/';
        path += m_levels[i].name;
    }
    return path;
}

// Closes the shallowest open folders (never the top, never keep and below) while over the cap.
void FolderStack::makeRoom(std::size_t keep)
{
    // With a cap of 3 and levels 0 to 3 open, keep = 3 closes level 1 and leaves 0, 2 and 3.
    for (std::size_t i = 1; i < keep && m_openCount > m_maxOpen; ++i) {
        if (m_levels[i].fd >= 0)
            closeLevel(m_levels[i]);
    }
}

void FolderStack::closeLevel(Level& level)
{
    if (level.fd >= 0) {
        ::close(level.fd);
        level.fd = -1;
        --m_openCount;
    }
}

}  // namespace platform
