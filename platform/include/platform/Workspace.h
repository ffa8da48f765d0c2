#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <platform/Error.h>
#include <platform/PropertyList.h>
#include <platform/Url.h>

namespace platform {

class NotificationCenter;
class RunningApplication;

// Options of launchApplicationAtURL, with the platform's numeric values.
enum WorkspaceLaunchOptions : std::uint32_t {
    WorkspaceLaunchWithErrorPresentation = 0x00000040,
    WorkspaceLaunchWithoutActivation = 0x00000200,
    WorkspaceLaunchAsync = 0x00010000,
    WorkspaceLaunchNewInstance = 0x00080000,
    WorkspaceLaunchAndHide = 0x00100000,
    WorkspaceLaunchDefault = WorkspaceLaunchAsync,
};

// The user's desktop: opening files and URLs with their default applications, the running
// applications, and the workspace's own notification centre.
class Workspace {
public:
    virtual ~Workspace() = default;

    static Workspace& sharedWorkspace();

    // Opens the URL with the user's default application for its scheme (for web URLs, the
    // default browser). True when an application was asked to open it.
    virtual bool openURL(const Url& url) = 0;
    // Opens the file with the user's default application for its type.
    virtual bool openFile(const std::string& path) = 0;

    // The workspace's own centre, not the process's default one; it delivers on the main thread.
    virtual NotificationCenter& notificationCenter() = 0;

    // The running applications with exactly that bundle identifier, in the platform's order.
    virtual std::vector<std::shared_ptr<RunningApplication>> runningApplicationsWithBundleIdentifier(
        const std::string& bundleIdentifier) = 0;

    // Launches the application bundle at url. configuration may be null (no arguments or
    // environment). On failure *error receives an error object and the result is empty.
    virtual std::shared_ptr<RunningApplication> launchApplicationAtURL(
        const Url& url, std::uint32_t options, const PlistDict* configuration, std::optional<Error>* error) = 0;
};

}  // namespace platform
