#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <platform/Error.h>
#include <platform/PropertyList.h>
#include <platform/Url.h>

#include "RunningApplicationLinux.h"

namespace platform::linux_backend {

// Starts the executable of an application bundle as a process of its own: its own session,
// standard input from /dev/null, the home folder as current directory, and not our child (an
// intermediate process ends at once, so nothing is left for us to reap).
class ApplicationLauncherLinux {
public:
    static constexpr const char* ArgumentsKey = "NSWorkspaceLaunchConfigurationArguments";
    static constexpr const char* EnvironmentKey = "NSWorkspaceLaunchConfigurationEnvironment";

    // The application already running from the bundle folder given by its resolved path, if any.
    using RunningLookup = std::function<std::shared_ptr<RunningApplicationLinux>(const std::string& bundlePath)>;

    // Returns once the executable has been started (exec done), without waiting for the
    // application to finish starting. When running answers an application for the bundle,
    // nothing is started and that application is the answer: a launch without asking for a
    // new instance joins the one that runs (its configuration then goes unused). On failure
    // *error names the URL and the reason.
    static std::shared_ptr<RunningApplicationLinux> launch(
        const Url& url, const PlistDict* configuration, std::optional<Error>* error, const RunningLookup& running = {});
};

}  // namespace platform::linux_backend
