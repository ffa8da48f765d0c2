#pragma once

#include <platform/Workspace.h>

namespace platform::linux_backend {

// Opens files and URLs with the user's default application through GIO (no shell involved).
// The running-application and notification operations belong to the preference pane and are
// not available here yet: they abort with a message.
class WorkspaceGio : public Workspace {
public:
    bool openURL(const Url& url) override;
    bool openFile(const std::string& path) override;
    NotificationCenter& notificationCenter() override;
    std::vector<std::shared_ptr<RunningApplication>> runningApplicationsWithBundleIdentifier(
        const std::string& bundleIdentifier) override;
    std::shared_ptr<RunningApplication> launchApplicationAtURL(
        const Url& url, std::uint32_t options, const PlistDict* configuration, std::optional<Error>* error) override;
};

}  // namespace platform::linux_backend
