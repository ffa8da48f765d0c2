#pragma once

#include <memory>
#include <optional>
#include <string>

#include <platform/DirectoryEnumerator.h>
#include <platform/Error.h>

namespace platform {

// File-system operations on real files (POSIX), the same on every backend.
class FileManager {
public:
    static FileManager& defaultManager();

    // True when any file-system object exists at path, following symbolic links; a relative
    // path is resolved against the current directory.
    bool fileExistsAtPath(const std::string& path) const;
    // The same, also telling (when it exists) whether it is a folder.
    bool fileExistsAtPath(const std::string& path, bool* isDirectory) const;

    // Removes a file, a symbolic link as a link (never its target), or a folder with
    // everything in it. On failure returns false and, when error is given, sets it.
    bool removeItemAtPath(const std::string& path, std::optional<Error>* error) const;

    // A deep walk of the folder at path, or empty when the folder cannot be opened.
    std::unique_ptr<DirectoryEnumerator> enumeratorAtPath(const std::string& path) const;
};

}  // namespace platform
