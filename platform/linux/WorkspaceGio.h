#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include <platform/Workspace.h>

#include "ApplicationWatcherLinux.h"
#include "NotificationCenterLinux.h"

namespace platform::linux_backend {

// Opens files and URLs with the user's default application through GIO (no shell involved).
// An open is done when GIO reports its launch finished, which for a D-Bus activated
// application is its answer to the Open call; failures are logged then. A file for a confined
// application goes through the document portal first. Running applications are the user's
// processes that run from inside an X.app bundle; their ends are posted on the workspace's
// own centre, on the GLib default main context.
class WorkspaceGio : public Workspace {
public:
    WorkspaceGio();
    WorkspaceGio(const WorkspaceGio&) = delete;
    WorkspaceGio& operator=(const WorkspaceGio&) = delete;

    // True once the open is under way; false when openFile finds no application for the file.
    bool openURL(const Url& url) override;
    bool openFile(const std::string& path) override;
    // Runs the main loop, with nothing else of the program running (SynchronousWaitGLib),
    // until every open started so far is done or bound has passed; then one log line names
    // those not done. For the end of the process, which must not cut them off.
    void finishPendingOpens(std::chrono::milliseconds bound);
    static constexpr std::chrono::seconds PendingOpensBound {10};
    NotificationCenter& notificationCenter() override { return m_notificationCenter; }
    // Oldest first.
    std::vector<std::shared_ptr<RunningApplication>> runningApplicationsWithBundleIdentifier(
        const std::string& bundleIdentifier) override;
    // Always returns once the process exists, without waiting for the application to finish
    // starting; the other options have no meaning here. When an application of that bundle
    // already runs, nothing is started and the oldest such application is the answer.
    std::shared_ptr<RunningApplication> launchApplicationAtURL(
        const Url& url, std::uint32_t options, const PlistDict* configuration, std::optional<Error>* error) override;

private:
    struct Open;
    // By id, in the order begun; shared with the opens, which may finish after the workspace.
    using PendingOpens = std::map<unsigned, std::string>;
    Open* beginOpen(const std::string& what);

    std::shared_ptr<PendingOpens> m_pendingOpens = std::make_shared<PendingOpens>();
    unsigned m_nextOpen = 0;
    // The watcher posts on the centre: declared after it, so it is destroyed first.
    NotificationCenterLinux m_notificationCenter;
    ApplicationWatcherLinux m_watcher;
};

}  // namespace platform::linux_backend
