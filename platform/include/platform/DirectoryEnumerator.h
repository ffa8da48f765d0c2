#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform {

// A deep walk of a folder: every entry below it at any depth, hidden ones included, as a path
// relative to the folder, each folder before its contents, never through a symbolic link.
class DirectoryEnumerator {
public:
    virtual ~DirectoryEnumerator() = default;
    // The next entry's relative path, or nothing when the walk is over. A folder that was
    // removed after it was reported is not entered.
    virtual std::optional<std::string> nextObject() = 0;
};

}  // namespace platform
