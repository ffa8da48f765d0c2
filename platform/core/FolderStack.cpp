/*
 * Walks down and up a folder tree while keeping few descriptors open. Pushing a folder records its
 * identity, reads its whole entry list at once and may close shallower descriptors; entries are
 * then handed out from memory, so a closed folder can still be iterated. When a descriptor is
 * needed again, it is retaken through ".." on the way up or by name from above, and the recorded
 * identity decides whether it is accepted. The open count must change with every descriptor taken
 * or closed, since it alone drives the closing.
 */
#include "FolderStack.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace platform {

namespace {

// Reads every entry of the folder freshly opened at fd, straight from the kernel: fd is only a
// base for *at calls afterwards, so its position at the end does not matter.
int readEntries(int fd, std::vector<FolderStack::Entry>& entries)
{
    // The records are read in place through a dirent64 pointer, so the buffer needs that type's
    // alignment.
    alignas(dirent64) char buffer[16384];
    for (;;) {
        ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        for (ssize_t at = 0; at < got;) {
            const auto* item = reinterpret_cast<const dirent64*>(buffer + at);
            at += item->d_reclen;
            std::string_view name = item->d_name;
            if (name == "." || name == "..")
                continue;
            bool isFolder = item->d_type == DT_DIR;
            // Some file systems leave the type unknown, so the entry is examined itself; a link,
            // or an entry that cannot be examined, counts as no folder.
            if (item->d_type == DT_UNKNOWN) {
                struct stat st {};
                isFolder = ::fstatat(fd, item->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
            }
            entries.push_back({std::string(name), isFolder});
        }
    }
}

}  // namespace

// A cap below 3 is raised to 3, because a step down the chain can need the top, the parent and the
// child open together.
FolderStack::FolderStack(Mounts mounts, std::size_t maxOpen)
    : m_mounts(mounts)
    , m_maxOpen(std::max<std::size_t>(maxOpen, 3))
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
    if (std::optional<FolderIdentity> identity = FolderIdentity::of(fd))
        level.identity = *identity;
    // The top has no parent to compare with, so it is accepted on whatever mount it lies.
    if (m_mounts == Mounts::Stay && !m_levels.empty() && !level.identity.sameMount(m_levels.back().identity)) {
        ::close(fd);
        return EXDEV;
    }
    int code = readEntries(fd, level.entries);
    m_levels.push_back(std::move(level));
    ++m_openCount;
    // The new level is exempt from closing. With a cap of 3 and levels 0 to 3 all open, the count
    // is 4, so level 1 is closed and 0, 2 and 3 stay.
    makeRoom(m_levels.size() - 1);
    return code;
}

void FolderStack::pop()
{
    // This must come before the drop, which closes the descriptor that ".." is opened from.
    retakeParentOf(m_levels.back());
    drop();
}

void FolderStack::drop()
{
    closeLevel(m_levels.back());
    m_levels.pop_back();
}

// Reopening the parent by name from its nearest open ancestor would cost the distance to that
// ancestor, and over a deep chain the whole depth on every level.
void FolderStack::retakeParentOf(Level& leaving)
{
    if (m_levels.size() < 2 || leaving.fd < 0)
        return;
    Level& parent = m_levels[m_levels.size() - 2];
    if (parent.fd >= 0)
        return;
    int fd = ::openat(leaving.fd, "..", O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    std::optional<FolderIdentity> identity = FolderIdentity::of(fd);
    if (!identity || !identity->sameObject(parent.identity)) {
        ::close(fd);  // moved elsewhere meanwhile: currentFd tries by name
        return;
    }
    parent.fd = fd;
    ++m_openCount;
}

void FolderStack::popTo(std::size_t level)
{
    // Deeper levels go without retaking their parents, which are about to go as well; only the
    // last removal uses pop, so the folder that becomes current is retaken. A level at or beyond
    // the depth changes nothing.
    while (m_levels.size() > level + 1)
        drop();
    if (m_levels.size() > level)
        pop();
}

std::optional<FolderStack::Entry> FolderStack::nextEntry()
{
    Level& level = m_levels.back();
    if (level.next >= level.entries.size()) {
        // The exhausted list gives its memory back, and resetting the index keeps later calls
        // returning nothing.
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
    // Each reopened folder is the base for the next: if level 2 is the nearest open one and level
    // 4 is wanted, 3 is opened from 2, then 4 from 3. Levels reopened before a failure stay open.
    for (std::size_t k = open + 1; k <= last; ++k) {
        Level& level = m_levels[k];
        int fd = ::openat(m_levels[k - 1].fd, level.name.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            lostLevel = k;
            return -1;
        }
        std::optional<FolderIdentity> identity = FolderIdentity::of(fd);
        if (!identity || !identity->sameObject(level.identity)) {
            ::close(fd);
            lostLevel = k;
            errno = ENOENT;
            return -1;
        }
        level.fd = fd;
        ++m_openCount;
        // Level k must survive, as the next round opens its child from it.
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
    // Starting at 1 leaves out the top's name: levels "top", "a", "b" give "a/b", and level 0
    // gives an empty path.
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
