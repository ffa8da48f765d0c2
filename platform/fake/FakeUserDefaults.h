/*
 * Holds defaults in memory for tests. The tested code works by key, while a test can fill or
 * inspect any domain directly; both use the same map.
 */
#pragma once

#include <map>
#include <string>

#include <platform/UserDefaults.h>

#include "Journal.h"

namespace platform::fake {

// In-memory defaults: the application's domain and any others by name.
// Journals "removePersistentDomainForName <name>".
class FakeUserDefaults : public UserDefaults {
public:
    FakeUserDefaults(Journal& journal, std::string domain) : m_journal(journal), m_domain(std::move(domain)) {}

    std::optional<PropertyList> objectForKey(const std::string& key) override;
    void setObjectForKey(const PropertyList& value, const std::string& key) override;
    void removePersistentDomainForName(const std::string& domainName) override;

    // Creates an empty domain for a new name, after which hasDomain is true. The reference stays
    // valid until that domain is removed.
    PlistDict& domain(const std::string& name) { return m_domains[name]; }
    bool hasDomain(const std::string& name) const { return m_domains.count(name) != 0; }

private:
    Journal& m_journal;
    std::string m_domain;
    std::map<std::string, PlistDict> m_domains;
};

}  // namespace platform::fake
