#pragma once

#include <glib.h>

#include <functional>
#include <map>
#include <memory>

#include "ProcessTableLinux.h"
#include "RunningApplicationLinux.h"

namespace platform::linux_backend {

// Notices the end of the current user's bundle processes while someone wants to hear of it.
// Known processes are watched through a pidfd each (no polling); new ones are found by a
// rescan of /proc every half second, which also catches ends where no pidfd could be had.
// Everything runs on the GLib default main context.
class ApplicationWatcherLinux {
public:
    using EndHandler = std::function<void(const std::shared_ptr<RunningApplicationLinux>&)>;
    using Wanted = std::function<bool()>;

    ApplicationWatcherLinux(Wanted wanted, EndHandler ended);
    ~ApplicationWatcherLinux();
    ApplicationWatcherLinux(const ApplicationWatcherLinux&) = delete;
    ApplicationWatcherLinux& operator=(const ApplicationWatcherLinux&) = delete;

    // Starts watching when wanted() became true (with a scan at once), stops when it became false.
    void refresh();
    bool isWatching() const { return m_timer != 0; }

    // The object the watcher already holds for that process, or a new one.
    std::shared_ptr<RunningApplicationLinux> applicationFor(const ProcessTableLinux::Entry& entry) const;
    // A process just launched: watched at once while watching.
    void addLaunched(const std::shared_ptr<RunningApplicationLinux>& application);

private:
    struct Watched {
        std::shared_ptr<RunningApplicationLinux> application;
        int pidfd = -1;
        guint source = 0;
    };

    void start();
    bool isCurrentTimer() const;
    void stop();
    void rescan();
    void watch(const std::shared_ptr<RunningApplicationLinux>& application);
    void unwatch(Watched& watched);
    void pidfdReadable(pid_t pid);
    void report(const std::vector<std::shared_ptr<RunningApplicationLinux>>& ended);

    Wanted m_wanted;
    EndHandler m_ended;
    std::map<pid_t, Watched> m_known;
    guint m_timer = 0;
};

}  // namespace platform::linux_backend
