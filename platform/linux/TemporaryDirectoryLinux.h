#pragma once

#include <string>

namespace platform::linux_backend {

// Where the user's temporary files go. $TMPDIR when it is set and absolute; otherwise a
// private folder of this user (mode 0700), checked to be a real folder owned by the user,
// because a shared /tmp would let another user block or spoof what we write there.
class TemporaryDirectoryLinux {
public:
    // Always ends with "/". program names the private folder: <program>-<uid> below
    // $XDG_RUNTIME_DIR, else below sharedBase, else (its name there being taken) below
    // $XDG_CACHE_HOME or ~/.cache.
    static std::string resolve(const std::string& program, const std::string& sharedBase = "/tmp");

    // The private folder below base: base/<program>-<uid>, made 0700 when missing. Empty when
    // something else is found there (a link, a file, another owner, open permissions), which
    // is then left alone. Ends with "/".
    static std::string privateFolderBelow(const std::string& base, const std::string& program);
};

}  // namespace platform::linux_backend
