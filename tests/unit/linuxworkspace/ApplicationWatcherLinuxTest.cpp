#include <gtest/gtest.h>

#include "linux/ApplicationWatcherLinux.h"

using platform::linux_backend::ApplicationWatcherLinux;

namespace {

// The rescan timer runs only while someone wants to hear of ends, and a refresh from inside
// the timer's own tick stops it cleanly.
TEST(ApplicationWatcherLinuxTest, WatchesOnlyWhileWanted)
{
    bool wanted = false;
    ApplicationWatcherLinux watcher([&] { return wanted; }, nullptr);
    watcher.refresh();
    EXPECT_FALSE(watcher.isWatching());

    wanted = true;
    watcher.refresh();
    EXPECT_TRUE(watcher.isWatching());
    watcher.refresh();
    EXPECT_TRUE(watcher.isWatching());

    // Unwanted without being told: the next tick notices, stops, and ends its source.
    wanted = false;
    bool timedOut = false;
    const guint bound = g_timeout_add_seconds(10, [](gpointer data) -> gboolean {
        *static_cast<bool*>(data) = true;
        return G_SOURCE_REMOVE;
    }, &timedOut);
    while (watcher.isWatching() && !timedOut)
        g_main_context_iteration(nullptr, TRUE);
    if (!timedOut)
        g_source_remove(bound);
    EXPECT_FALSE(watcher.isWatching());
    // Nothing of the watcher is left ready to run.
    EXPECT_FALSE(g_main_context_pending(nullptr));
}

}  // namespace
