#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <platform/Object.h>
#include <platform/Url.h>

namespace platform {

// A running application process as the workspace sees it.
class RunningApplication : public Object {
public:
    std::string className() const override { return "NSRunningApplication"; }

    // The running applications with exactly that bundle identifier, from the installed platform.
    static std::vector<std::shared_ptr<RunningApplication>> runningApplicationsWithBundleIdentifier(
        const std::string& bundleIdentifier);

    virtual std::optional<std::string> bundleIdentifier() const = 0;
    virtual std::optional<Url> bundleURL() const = 0;
    // The ordinary request to quit, which the application may decline. True when it was sent.
    virtual bool terminate() = 0;
};

}  // namespace platform
