#include "TemporaryDirectoryLinux.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <platform/Paths.h>

namespace platform::linux_backend {

namespace {

std::string withSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    return path;
}

bool isPrivateFolderOfUser(const std::string& path)
{
    struct stat st {};
    // lstat does not follow a link, so a link to a suitable folder fails the directory test. The
    // mask 077 rejects modes that give group or others access, such as 0750.
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

std::string absoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

}  // namespace

std::string TemporaryDirectoryLinux::privateFolderBelow(const std::string& base, const std::string& program)
{
    const std::string folder = withSlash(base) + program + "-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    return isPrivateFolderOfUser(folder) ? withSlash(folder) : std::string();
}

std::string TemporaryDirectoryLinux::resolve(const std::string& program, const std::string& sharedBase)
{
    if (std::string tmpdir = absoluteVariable("TMPDIR"); !tmpdir.empty())
        return withSlash(tmpdir);
    std::string folder;
    if (std::string runtime = absoluteVariable("XDG_RUNTIME_DIR"); !runtime.empty())
        folder = privateFolderBelow(runtime, program);
    if (folder.empty())
        folder = privateFolderBelow(sharedBase, program);
    if (folder.empty()) {
        // Someone else holds the name in the shared folder: the user's cache folder is theirs
        // alone, and the same one every run, so nothing piles up.
        std::string cache = absoluteVariable("XDG_CACHE_HOME");
        if (cache.empty())
            cache = Paths::stringByAppendingPathComponent(Paths::homeDirectory(), ".cache");
        ::mkdir(cache.c_str(), 0700);
        folder = privateFolderBelow(cache, program);
    }
    // Nothing private could be made at all; the caller's write then fails and says why.
    return folder.empty() ? std::string("/nonexistent-temporary-folder/") : folder;
}

}  // namespace platform::linux_backend
