#pragma once

#include <platform/Workspace.h>

#include "ApplicationWatcherLinux.h"
#include "NotificationCenterLinux.h"

namespace platform::linux_backend {

// Opens files and URLs with the user's default application through GIO (no shell involved).
// Running applications are the user's processes that run from inside an X.app bundle; their
// ends are posted on the workspace's own centre, on the GLib default main context.
class WorkspaceGio : public Workspace {
public:
    WorkspaceGio();
    WorkspaceGio(const WorkspaceGio&) = delete;
    WorkspaceGio& operator=(const WorkspaceGio&) = delete;

    bool openURL(const Url& url) override;
    bool openFile(const std::string& path) override;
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
    // The watcher posts on the centre: declared after it, so it is destroyed first.
    NotificationCenterLinux m_notificationCenter;
    ApplicationWatcherLinux m_watcher;
};

}  // namespace platform::linux_backend
