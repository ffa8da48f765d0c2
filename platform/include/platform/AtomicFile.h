#pragma once

#include <optional>
#include <string>

#include <platform/Error.h>

namespace platform {

// Replaces a file's whole content in one step.
class AtomicFile {
public:
    // Writes bytes to a new file made exclusively (O_EXCL, mode 0600) in path's folder,
    // flushes it to disk and renames it over path. A symbolic link at path is replaced, its
    // target untouched; path never holds a partial file. On failure the new file is removed,
    // false is returned and *error (when given) names the path and the reason.
    static bool write(const std::string& bytes, const std::string& path, std::optional<Error>* error);
};

}  // namespace platform
