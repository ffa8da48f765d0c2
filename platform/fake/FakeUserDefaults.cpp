/*
 * Keeps defaults in nested maps, by domain name and then by key. Access by key uses the domain
 * named in m_domain, while removal takes any name.
 */
#include "FakeUserDefaults.h"

namespace platform::fake {

std::optional<PropertyList> FakeUserDefaults::objectForKey(const std::string& key)
{
    // Uses find because operator[] would create the domain on a mere read.
    auto domain = m_domains.find(m_domain);
    if (domain == m_domains.end())
        return std::nullopt;
    auto it = domain->second.find(key);
    if (it == domain->second.end())
        return std::nullopt;
    return it->second;
}

void FakeUserDefaults::setObjectForKey(const PropertyList& value, const std::string& key)
{
    m_domains[m_domain][key] = value;
}

void FakeUserDefaults::removePersistentDomainForName(const std::string& domainName)
{
    m_journal.record("removePersistentDomainForName " + domainName);
    m_domains.erase(domainName);
}

}  // namespace platform::fake
