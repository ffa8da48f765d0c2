/*
 * Stores each defaults domain as one XML property list in a folder. Nothing is cached: a read
 * parses the file again, and a write reads the whole domain, changes one key and replaces the
 * file. Failures to store or remove are reported through log, which needs an installed platform.
 */
#include <platform/PlistUserDefaults.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <platform/AtomicFile.h>
#include <platform/Log.h>

namespace platform {

namespace {

// Makes folder and its parents, each 0700 when new.
void makeFolders(const std::string& folder)
{
    // Starting at 1 skips the leading slash: "/a/b" makes "/a", then "/a/b". Results are ignored
    // because existing folders fail too; a real problem shows when the file is written.
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at == folder.size() || folder[at] == '/')
            ::mkdir(folder.substr(0, at).c_str(), 0700);
    }
}

}  // namespace

PlistUserDefaults::PlistUserDefaults(std::string folder, std::string domain)
    : m_folder(std::move(folder))
    , m_domain(std::move(domain))
{
}

std::string PlistUserDefaults::pathForDomain(const std::string& domainName) const
{
    return m_folder + "/" + domainName + ".plist";
}

std::optional<PropertyList> PlistUserDefaults::objectForKey(const std::string& key)
{
    auto domain = PropertyList::readFile(pathForDomain(m_domain));
    if (!domain)
        return std::nullopt;
    const PropertyList* value = domain->objectForKey(key);
    if (!value)
        return std::nullopt;
    // Returns a copy, since value points into the local domain.
    return *value;
}

void PlistUserDefaults::setObjectForKey(const PropertyList& value, const std::string& key)
{
    const std::string path = pathForDomain(m_domain);
    auto domain = PropertyList::readFile(path);
    // A default PropertyList is an empty dictionary, so dict() is non-null below even on the first
    // write.
    if (!domain || !domain->dict())
        domain = PropertyList();
    (*domain->dict())[key] = value;
    makeFolders(m_folder);
    std::optional<Error> error;
    if (!AtomicFile::write(domain->toXml(), path, &error))
        log("cannot store the user default \"" + key + "\": " + error->localizedDescription);
}

void PlistUserDefaults::removePersistentDomainForName(const std::string& domainName)
{
    const std::string path = pathForDomain(domainName);
    // A domain without a file is already removed, so ENOENT is not an error.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        log("cannot remove the defaults domain " + domainName + " (" + path + "): " + std::strerror(errno));
}

}  // namespace platform
