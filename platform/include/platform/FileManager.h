#pragma once

#include <functional>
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
    // everything in it but what is on another file system: a mount point below it is not
    // entered, and the removal fails. On failure returns false and, when error is given, sets
    // it (to the first failure).
    bool removeItemAtPath(const std::string& path, std::optional<Error>* error) const;

    // Removes the item at relativePath below the folder at folder as removeItemAtPath does,
    // except that only the folder itself is found by its path (links on the way to it are
    // followed): every component below it is opened from its parent's descriptor, and the
    // removal fails, touching nothing, when one of them is a symbolic link, is not a folder or
    // is on another file system. The item itself may not be a mount point either; a link is
    // removed as a link. relativePath is a path of plain names ("a/b", as a walk gives them).
    bool removeItemAtPathBelowFolder(const std::string& relativePath, const std::string& folder,
        std::optional<Error>* error) const;

    // Told, during a walk, of each folder below the top that the walk cannot read and so
    // leaves out (the error names it and why); the walk goes on with the rest afterwards.
    using EnumerationErrorHandler = std::function<void(const Error& error)>;
    // A deep walk of the folder at path, or empty when the folder cannot be opened. The folders
    // it has to leave out are reported to errorHandler, when one is given.
    std::unique_ptr<DirectoryEnumerator> enumeratorAtPath(const std::string& path,
        EnumerationErrorHandler errorHandler = nullptr) const;
};

}  // namespace platform
