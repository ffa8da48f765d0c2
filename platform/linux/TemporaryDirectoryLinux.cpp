/*
 * Picks the folder for temporary files: an absolute $TMPDIR as given, else a per-user folder below
 * $XDG_RUNTIME_DIR, else one below /tmp. An empty result from privateFolderBelow is what moves
 * resolve on to its next choice.
 */
#include "TemporaryDirectoryLinux.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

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

}  // namespace

std::string TemporaryDirectoryLinux::privateFolderBelow(const std::string& base, const std::string& program)
{
    const std::string folder = withSlash(base) + program + "-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    // The result of mkdir is not needed: an existing folder is fine if it passes this check.
    if (isPrivateFolderOfUser(folder))
        return withSlash(folder);
    // Someone else holds the name: a fresh, unguessable folder cannot be taken over.
    std::string templ = folder + "-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, terminated copy.
    std::vector<char> buffer(templ.begin(), templ.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        return {};
    return withSlash(buffer.data());
}

std::string TemporaryDirectoryLinux::resolve(const std::string& program)
{
    if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && tmpdir[0] == '/')
        return withSlash(tmpdir);
    std::string folder;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        folder = privateFolderBelow(runtime, program);
    if (folder.empty())
        folder = privateFolderBelow("/tmp", program);
    // Nothing private could be made at all; the caller's write then fails and says why.
    return folder.empty() ? std::string("/nonexistent-temporary-folder/") : folder;
}

}  // namespace platform::linux_backend
