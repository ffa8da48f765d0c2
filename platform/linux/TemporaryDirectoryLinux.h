#pragma once

#include <string>

namespace platform::linux_backend {

// Where the user's temporary files go. $TMPDIR when it is set and absolute; otherwise a
// private folder of this user (mode 0700), checked to be a real folder owned by the user,
// because a shared /tmp would let another user block or spoof what we write there.
class TemporaryDirectoryLinux {
public:
    // Always ends with "/". program names the private folder.
    static std::string resolve(const std::string& program);

    // The private folder below base: base/<program>-<uid>, made 0700 when missing. When
    // something else is found there (a link, a file, another owner, open permissions) a fresh
    // folder of the user's own is made beside it instead. Ends with "/"; empty on failure.
    static std::string privateFolderBelow(const std::string& base, const std::string& program);
};

}  // namespace platform::linux_backend
