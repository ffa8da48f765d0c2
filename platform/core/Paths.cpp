/*
 * Finds well-known folders and edits path strings. The string functions do not touch the disk, and
 * joining, splitting and expanding "~/" share standardizeSeparators, so their results have single
 * slashes and no trailing one except for the root.
 */
#include <platform/Paths.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include <platform/Platform.h>

namespace platform {

std::string Paths::temporaryDirectory()
{
    return Platform::the().temporaryDirectory();
}

std::string Paths::homeDirectory()
{
    // An empty HOME counts as unset; then the user database is asked, and "/" is the last resort.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

std::vector<std::string> Paths::searchPathForDirectoriesInDomains(
    SearchPathDirectory directory, SearchPathDomainMask domains, bool expandTilde)
{
    std::vector<std::string> result;
    // The mask is compared for equality, so User combined with other domains gives an empty list,
    // as does another directory.
    if (directory == SearchPathDirectory::Library && domains == SearchPathDomainMask::User) {
        std::string path = "~/Library";
        result.push_back(expandTilde ? stringByExpandingTildeInPath(path) : path);
    }
    return result;
}

namespace {

// Collapses runs of "/" and drops a trailing one, keeping a lone "/".
std::string standardizeSeparators(const std::string& path)
{
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '/' && !out.empty() && out.back() == '/')
            continue;
        out.push_back(c);
    }
    if (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

}  // namespace

std::string Paths::stringByAppendingPathComponent(const std::string& base, const std::string& component)
{
    if (base.empty())
        return standardizeSeparators(component);
    if (component.empty())
        return standardizeSeparators(base);
    // Extra slashes at the joint do no harm: "/usr/" and "/lib" become "/usr///lib" and then
    // "/usr/lib".
    return standardizeSeparators(base + "/" + component);
}

std::string Paths::lastPathComponent(const std::string& path)
{
    // Trimming first makes "/a/b/" give "b" rather than an empty name. The root gives "/" and an
    // empty path stays empty.
    std::string trimmed = standardizeSeparators(path);
    if (trimmed == "/")
        return trimmed;
    auto slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// Only "~" alone or a leading "~/" is expanded; "~name" and a tilde further in are returned
// unchanged.
std::string Paths::stringByExpandingTildeInPath(const std::string& path)
{
    if (path == "~")
        return homeDirectory();
    if (path.rfind("~/", 0) == 0)
        return stringByAppendingPathComponent(homeDirectory(), path.substr(2));
    return path;
}

}  // namespace platform
