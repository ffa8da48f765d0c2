#pragma once

#include <string>
#include <vector>

namespace platform {

enum class SearchPathDirectory { Library = 5 };
enum class SearchPathDomainMask { User = 1 };

// Path strings and the standard folders.
class Paths {
public:
    // The current user's temporary folder, from the installed platform; always ends with "/".
    static std::string temporaryDirectory();

    // The standard folders of that kind in the domains; for the user's Library folder on
    // Linux, $HOME/Library ("~/Library" when expandTilde is false).
    static std::vector<std::string> searchPathForDirectoriesInDomains(
        SearchPathDirectory directory, SearchPathDomainMask domains, bool expandTilde);

    // Joins base and component with exactly one separator, collapsing doubled separators and
    // dropping a trailing one ("/" itself stays "/").
    static std::string stringByAppendingPathComponent(const std::string& base, const std::string& component);
    // The last component, ignoring trailing separators.
    static std::string lastPathComponent(const std::string& path);
    // A leading "~" or "~/" becomes the user's home folder.
    static std::string stringByExpandingTildeInPath(const std::string& path);
    // The user's home folder: $HOME, else the password database's entry.
    static std::string homeDirectory();
};

}  // namespace platform
