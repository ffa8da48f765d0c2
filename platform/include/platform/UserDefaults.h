#pragma once

#include <optional>
#include <string>

#include <platform/PropertyList.h>

namespace platform {

// The user's defaults for one application domain, with other domains reachable by name.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    static UserDefaults& standardUserDefaults();

    // The value under key in the application's domain, or nothing.
    virtual std::optional<PropertyList> objectForKey(const std::string& key) = 0;
    virtual void setObjectForKey(const PropertyList& value, const std::string& key) = 0;
    // Removes the persistent domain of that name, with all its keys.
    virtual void removePersistentDomainForName(const std::string& domainName) = 0;

    // The string under key, or a number's string value (7 gives "7", 2.5 gives "2.5", a
    // boolean "1" or "0"); nothing when the key is missing or holds another kind of value.
    std::optional<std::string> stringForKey(const std::string& key);
};

}  // namespace platform
