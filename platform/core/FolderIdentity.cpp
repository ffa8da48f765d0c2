/*
 * Identifies an open descriptor with a single statx call, taking its device, inode and, where
 * reported, mount ID.
 */
#include "FolderIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace platform {

std::optional<FolderIdentity> FolderIdentity::of(int fd)
{
    struct statx st {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_MNT_ID, &st) != 0)
        return std::nullopt;
    FolderIdentity identity;
    identity.device = makedev(st.stx_dev_major, st.stx_dev_minor);
    identity.inode = st.stx_ino;
    // The kernel sets this bit in the reply only when it filled in stx_mnt_id.
    if (st.stx_mask & STATX_MNT_ID) {
        identity.mount = st.stx_mnt_id;
        identity.knowsMount = true;
    }
    return identity;
}

}  // namespace platform
