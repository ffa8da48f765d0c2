#pragma once

#include <functional>

namespace platform::linux_backend {

// Marks, for its lifetime, that the main thread waits synchronously in a nested run of the
// GLib main loop (for a script call's answer, or for pending opens before the process ends).
// The loop keeps turning so that the awaited answer can arrive, but the program's own
// reactions (open requests, window closes, frame reports) must not run meanwhile: they are
// handed to runWhenNone and run, in the order given, from the main loop once no wait is left.
// Main thread only; waits may nest.
class SynchronousWaitGLib {
public:
    SynchronousWaitGLib();
    ~SynchronousWaitGLib();
    SynchronousWaitGLib(const SynchronousWaitGLib&) = delete;
    SynchronousWaitGLib& operator=(const SynchronousWaitGLib&) = delete;

    static bool inProgress();
    // Runs work from the main loop once no wait is in progress (soon, when none is now).
    static void runWhenNone(std::function<void()> work);
};

}  // namespace platform::linux_backend
