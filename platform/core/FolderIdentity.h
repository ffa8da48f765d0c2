#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace platform {

// Which object an open descriptor refers to (device and inode) and through which mount it was
// reached. The mount is known where the kernel reports mount IDs (statx); elsewhere the device
// stands in for it, which cannot tell a bind mount of the same file system apart.
struct FolderIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t mount = 0;
    bool knowsMount = false;

    // Nothing when fd cannot be examined.
    static std::optional<FolderIdentity> of(int fd);

    bool sameObject(const FolderIdentity& other) const { return device == other.device && inode == other.inode; }
    bool sameMount(const FolderIdentity& other) const
    {
        if (knowsMount && other.knowsMount)
            return mount == other.mount;
        return device == other.device;
    }
};

}  // namespace platform
