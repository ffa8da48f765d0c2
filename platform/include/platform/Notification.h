#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <platform/Object.h>

namespace platform {

// The name of the workspace notification posted when an application has ended.
inline constexpr const char* WorkspaceDidTerminateApplicationNotification = "NSWorkspaceDidTerminateApplicationNotification";
// The user-info key under which that notification carries the ended RunningApplication.
inline constexpr const char* WorkspaceApplicationKey = "NSWorkspaceApplicationKey";

// A posted notification: its name, its object and its user-info dictionary (may be absent).
struct Notification {
    using UserInfo = std::map<std::string, std::shared_ptr<Object>>;

    std::string name;
    std::shared_ptr<Object> object;
    std::optional<UserInfo> userInfo;

    // The user-info value under key, or empty.
    std::shared_ptr<Object> valueForKey(const std::string& key) const;
};

}  // namespace platform
