#pragma once

#include <optional>
#include <string>

#include <platform/Error.h>

namespace platform {

// Whole-file text reading and writing.
class TextFile {
public:
    // The whole file as UTF-8 text: UTF-8 (a leading byte-order mark dropped), UTF-16 when it
    // starts with a byte-order mark, any other bytes as ISO-8859-1. Nothing when the path
    // cannot be opened or read, or names anything but a regular file (a folder, a FIFO, a
    // device, a socket); such a path is never waited on or read. No size limit.
    static std::optional<std::string> stringWithContentsOfFile(const std::string& path);

    // Writes the UTF-8 text to path, always atomically (see AtomicFile): path holds either the
    // old complete file or the new one. On failure *error (when given) names what failed.
    static bool writeToFile(const std::string& text, const std::string& path, std::optional<Error>* error);
};

}  // namespace platform
