/*
 * Formats an error's domain, code and message as one string.
 */
#include <platform/Error.h>

namespace platform {

std::string Error::description() const
{
    return "Error Domain=" + domain + " Code=" + std::to_string(code) + " \"" + localizedDescription + "\"";
}

}  // namespace platform
