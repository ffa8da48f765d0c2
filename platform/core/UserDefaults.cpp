/*
 * Reads a default as a string; a missing key and a non-string value both give nullopt.
 */
#include <platform/UserDefaults.h>

namespace platform {

std::optional<std::string> UserDefaults::stringForKey(const std::string& key)
{
    auto value = objectForKey(key);
    if (!value || !value->string())
        return std::nullopt;
    return *value->string();
}

}  // namespace platform
