#pragma once

#include <glib.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "ProcessTableLinux.h"
#include "RunningApplicationLinux.h"

namespace platform::linux_backend {

// Knows the current user's running applications: one main process each, the processes it forks
// being part of it. While someone wants to hear of their ends, known applications are watched
// through a pidfd each (no polling); new ones are found by a rescan of /proc every half second,
// which also catches ends where no pidfd could be had. An application has ended only when its
// process has exited, wherever its bundle has been moved meanwhile. Everything runs on the GLib
// default main context.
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

    // The applications running now, oldest first; the objects already held for known ones.
    std::vector<std::shared_ptr<RunningApplicationLinux>> runningApplications();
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
    // The application processes now; remembers their workers, so that a worker whose
    // application has ended is never taken for an application.
    std::vector<ProcessTableLinux::Entry> scanApplications();
    std::shared_ptr<RunningApplicationLinux> knownOrNew(const ProcessTableLinux::Entry& entry) const;
    void watch(const std::shared_ptr<RunningApplicationLinux>& application);
    void unwatch(Watched& watched);
    void pidfdReadable(pid_t pid);
    void report(const std::vector<std::shared_ptr<RunningApplicationLinux>>& ended);

    Wanted m_wanted;
    EndHandler m_ended;
    std::map<pid_t, Watched> m_known;
    std::set<ProcessTableLinux::Key> m_workers;
    guint m_timer = 0;
};

}  // namespace platform::linux_backend
