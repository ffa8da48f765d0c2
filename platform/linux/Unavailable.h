#pragma once

namespace platform::linux_backend {

// Ends the process with "<operation> is not available on the Linux backend yet".
[[noreturn]] void unavailable(const char* operation);

}  // namespace platform::linux_backend
