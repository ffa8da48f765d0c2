#pragma once

#include <string>

#include <platform/UserDefaults.h>

namespace platform {

// User defaults kept as property-list files, one per domain: <folder>/<domain>.plist
// (on Linux the folder is $HOME/Library/Preferences). Read as XML or binary, written as XML,
// atomically. Every call reads the file afresh, so a change made by another process is seen.
class PlistUserDefaults : public UserDefaults {
public:
    PlistUserDefaults(std::string folder, std::string domain);

    std::optional<PropertyList> objectForKey(const std::string& key) override;
    void setObjectForKey(const PropertyList& value, const std::string& key) override;
    void removePersistentDomainForName(const std::string& domainName) override;

    std::string pathForDomain(const std::string& domainName) const;

private:
    std::string m_folder;
    std::string m_domain;
};

}  // namespace platform
