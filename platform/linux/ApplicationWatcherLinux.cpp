#include "ApplicationWatcherLinux.h"

#include <glib-unix.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <utility>

namespace platform::linux_backend {

namespace {

constexpr guint RescanIntervalMilliseconds = 500;

// Owned by the GLib source and deleted by its destroy notify. It carries the pid, not a pointer to
// the map entry, so the entry is looked up afresh when the source fires.
struct PidfdSourceData {
    ApplicationWatcherLinux* watcher;
    pid_t pid;
};

}  // namespace

ApplicationWatcherLinux::ApplicationWatcherLinux(Wanted wanted, EndHandler ended)
    : m_wanted(std::move(wanted))
    , m_ended(std::move(ended))
{
}

ApplicationWatcherLinux::~ApplicationWatcherLinux()
{
    // The sources hold a raw pointer to this object and must not outlive it.
    stop();
}

void ApplicationWatcherLinux::refresh()
{
    const bool wanted = m_wanted && m_wanted();
    if (wanted && !isWatching())
        start();
    else if (!wanted && isWatching())
        stop();
}

void ApplicationWatcherLinux::start()
{
    m_timer = g_timeout_add(RescanIntervalMilliseconds, [](gpointer data) -> gboolean {
        auto* watcher = static_cast<ApplicationWatcherLinux*>(data);
        watcher->refresh();  // a gone observer does not tell the centre
        if (!watcher->isCurrentTimer())
            return G_SOURCE_REMOVE;  // stop() has already forgotten this source
        watcher->rescan();
        // The end handler called from rescan() may stop and restart watching, which gives m_timer
        // a new id. Only the source m_timer still names goes on, so an old timer does not run
        // beside the new one.
        return watcher->isCurrentTimer() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    }, this);
    // m_known is empty at this point, so the first scan reports no ends and only records what is
    // already running.
    rescan();
}

bool ApplicationWatcherLinux::isCurrentTimer() const
{
    GSource* current = g_main_current_source();
    // False outside a callback, where GLib has no current source.
    return m_timer != 0 && current && g_source_get_id(current) == m_timer;
}

void ApplicationWatcherLinux::stop()
{
    for (auto& [pid, watched] : m_known)
        unwatch(watched);
    m_known.clear();
    if (m_timer) {
        // From inside the timer's own callback the source is ending anyway.
        GSource* timer = g_main_context_find_source_by_id(nullptr, m_timer);
        if (timer && g_main_current_source() != timer)
            g_source_destroy(timer);
        m_timer = 0;
    }
}

std::vector<ProcessTableLinux::Entry> ApplicationWatcherLinux::scanApplications()
{
    std::set<ProcessTableLinux::Key> workers;
    auto applications = ProcessTableLinux::applicationProcesses(ProcessTableLinux::bundleProcesses(), m_workers, &workers);
    m_workers = std::move(workers);
    return applications;
}

std::shared_ptr<RunningApplicationLinux> ApplicationWatcherLinux::knownOrNew(const ProcessTableLinux::Entry& entry) const
{
    auto known = m_known.find(entry.pid);
    if (known != m_known.end() && known->second.application->startTime() == entry.startTime)
        return known->second.application;
    return std::make_shared<RunningApplicationLinux>(entry.pid, entry.startTime, entry.bundlePath, entry.bundleIdentifier);
}

std::vector<std::shared_ptr<RunningApplicationLinux>> ApplicationWatcherLinux::runningApplications()
{
    std::vector<std::shared_ptr<RunningApplicationLinux>> running;
    std::set<pid_t> listed;
    for (const auto& entry : scanApplications()) {
        auto application = knownOrNew(entry);
        // Watched at once, so its end is reported with this very object.
        if (isWatching() && !m_known.contains(entry.pid))
            watch(application);
        listed.insert(entry.pid);
        running.push_back(std::move(application));
    }
    // A known application whose bundle was renamed to something that no longer looks like
    // one still runs until its process exits.
    bool added = false;
    for (const auto& [pid, watched] : m_known) {
        if (!listed.contains(pid) && ProcessTableLinux::isRunning(pid, watched.application->startTime())) {
            running.push_back(watched.application);
            added = true;
        }
    }
    if (added) {
        std::stable_sort(running.begin(), running.end(), [](const auto& a, const auto& b) {
            return a->startTime() != b->startTime() ? a->startTime() < b->startTime()
                                                    : a->processIdentifier() < b->processIdentifier();
        });
    }
    return running;
}

void ApplicationWatcherLinux::addLaunched(const std::shared_ptr<RunningApplicationLinux>& application)
{
    if (isWatching() && !m_known.contains(application->processIdentifier()))
        watch(application);
}

void ApplicationWatcherLinux::rescan()
{
    // A known application has ended only when its process has: not when its executable's path
    // stopped looking like a bundle's (the bundle was renamed or moved while it runs).
    std::vector<std::shared_ptr<RunningApplicationLinux>> ended;
    for (auto it = m_known.begin(); it != m_known.end();) {
        const auto& application = it->second.application;
        if (ProcessTableLinux::isRunning(application->processIdentifier(), application->startTime())) {
            ++it;
            continue;
        }
        ended.push_back(application);
        unwatch(it->second);
        it = m_known.erase(it);
    }
    for (const auto& entry : scanApplications()) {
        if (!m_known.contains(entry.pid))
            watch(knownOrNew(entry));
    }
    report(ended);
}

void ApplicationWatcherLinux::watch(const std::shared_ptr<RunningApplicationLinux>& application)
{
    Watched watched;
    watched.application = application;
    const pid_t pid = application->processIdentifier();
    watched.pidfd = ProcessTableLinux::openPidfd(pid);
    // A pidfd opened after the pid was reused would watch a stranger: then the rescan decides.
    if (watched.pidfd >= 0 && ProcessTableLinux::startTime(pid) != application->startTime()) {
        ::close(watched.pidfd);
        watched.pidfd = -1;
    }
    if (watched.pidfd >= 0) {
        auto* data = new PidfdSourceData {this, pid};
        // A pidfd turns readable when its process ends and stays so, hence one call is enough and
        // the source removes itself.
        watched.source = g_unix_fd_add_full(G_PRIORITY_DEFAULT, watched.pidfd, G_IO_IN,
            [](gint, GIOCondition, gpointer user) -> gboolean {
                auto* source = static_cast<PidfdSourceData*>(user);
                source->watcher->pidfdReadable(source->pid);
                return G_SOURCE_REMOVE;
            },
            data, [](gpointer user) { delete static_cast<PidfdSourceData*>(user); });
    }
    m_known[pid] = std::move(watched);
}

void ApplicationWatcherLinux::unwatch(Watched& watched)
{
    if (watched.source) {
        GSource* source = g_main_context_find_source_by_id(nullptr, watched.source);
        if (source && g_main_current_source() != source)
            g_source_destroy(source);
        watched.source = 0;
    }
    if (watched.pidfd >= 0) {
        ::close(watched.pidfd);
        watched.pidfd = -1;
    }
}

void ApplicationWatcherLinux::pidfdReadable(pid_t pid)
{
    auto it = m_known.find(pid);
    if (it == m_known.end())
        return;
    // A copy, so that the object survives the erase and can still be reported.
    auto application = it->second.application;
    unwatch(it->second);
    m_known.erase(it);
    report({application});
}

void ApplicationWatcherLinux::report(const std::vector<std::shared_ptr<RunningApplicationLinux>>& ended)
{
    // The handler may stop the watcher or start it again: nothing of the watcher is used here.
    for (const auto& application : ended) {
        if (m_ended)
            m_ended(application);
    }
}

}  // namespace platform::linux_backend
