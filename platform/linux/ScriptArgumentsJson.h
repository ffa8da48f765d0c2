#pragma once

#include <string>
#include <vector>

#include <platform/ScriptValue.h>

namespace platform::linux_backend {

// The JSON text of a script call's argument list, parsed again inside the page, so that the
// data never becomes part of script source. Used for the lists that one plain GVariant string
// cannot carry (see ScriptCallArguments).
class ScriptArgumentsJson {
public:
    // A JSON array: strings, numbers (non-finite ones as null), booleans; null, undefined,
    // objects and no value become null, as JSON has nothing else for them.
    static std::string encode(const std::vector<ScriptValue>& arguments);

    // A JSON string literal for UTF-8 text. '"', '\\' and control characters (NUL too) are
    // escaped; every other character is kept as its bytes. A byte that starts no valid UTF-8
    // sequence becomes U+FFFD, so the result is always valid UTF-8 without NUL.
    static std::string quote(const std::string& text);
};

}  // namespace platform::linux_backend
