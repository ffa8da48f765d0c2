/*
 * Reports an unsupported operation on standard error and then aborts, so the caller never regains
 * control.
 */
#include "Unavailable.h"

#include <cstdio>
#include <cstdlib>

namespace platform::linux_backend {

void unavailable(const char* operation)
{
    std::fprintf(stderr, "platform: %s is not available on the Linux backend yet\n", operation);
    std::abort();
}

}  // namespace platform::linux_backend
