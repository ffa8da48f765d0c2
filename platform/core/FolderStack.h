#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "FolderIdentity.h"

namespace platform {

// The chain of folders from the top of a walk down to the current one, each reached from its
// parent by name without following a symbolic link. Only a bounded number of descriptors stay
// open: a shallow folder's descriptor is closed when the cap is reached. On the way back up a
// closed folder is taken again as ".." of the folder just left, and failing that by name from
// its nearest open ancestor; either way it must be the device and inode seen the first time,
// so it is the folder it was, and the way up costs one open a level. Not thread-safe.
class FolderStack {
public:
    struct Entry {
        std::string name;
        bool isFolder = false;
    };

    static constexpr std::size_t defaultMaxOpen = 32;

    // Whether a folder reached through another mount than its parent's may be pushed.
    enum class Mounts { Cross, Stay };

    explicit FolderStack(Mounts mounts = Mounts::Cross, std::size_t maxOpen = defaultMaxOpen);
    ~FolderStack();
    FolderStack(const FolderStack&) = delete;
    FolderStack& operator=(const FolderStack&) = delete;

    // Makes fd (a folder just opened for reading, owned from now on) the current folder, below
    // the current one under name (ignored for the top), and reads its entries. Returns 0, or the
    // errno of a failed read; the folder is pushed either way, with whatever entries could be read.
    // Under Mounts::Stay a folder on another mount than the current one is not pushed: fd is
    // closed and the result is EXDEV.
    int push(int fd, const std::string& name);
    // Drops the current folder; its parent becomes the current one.
    void pop();
    // Drops every folder at depth level and below it.
    void popTo(std::size_t level);

    bool empty() const { return m_levels.empty(); }
    std::size_t depth() const { return m_levels.size(); }
    const std::string& currentName() const { return m_levels.back().name; }

    // The next entry of the current folder not handed out yet ("." and ".." never are).
    std::optional<Entry> nextEntry();

    // A descriptor of the current folder, re-opened if it was closed. On failure returns -1,
    // sets errno and sets lostLevel to the shallowest depth that could not be reached again
    // (gone, or no longer the folder it was).
    int currentFd(std::size_t& lostLevel);

    // Path of the entry name of the current folder, relative to the top ("" for the top's own
    // name gives the current folder's relative path).
    std::string relativePath(const std::string& name) const;
    // Relative path of the folder at depth level.
    std::string relativePathOfLevel(std::size_t level) const;

    std::size_t openCount() const { return m_openCount; }

private:
    struct Level {
        std::string name;
        FolderIdentity identity;
        int fd = -1;
        std::vector<Entry> entries;
        std::size_t next = 0;
    };

    void makeRoom(std::size_t keepFrom);
    void closeLevel(Level& level);

    void retakeParentOf(Level& leaving);
    void drop();

    Mounts m_mounts;
    std::size_t m_maxOpen;
    std::size_t m_openCount = 0;
    std::vector<Level> m_levels;
};

}  // namespace platform
