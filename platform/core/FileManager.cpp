#include <platform/FileManager.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

bool FileManager::fileExistsAtPath(const std::string& path) const
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool FileManager::removeItemAtPath(const std::string&, std::optional<Error>*) const
{
    std::fprintf(stderr, "FileManager::removeItemAtPath is not available yet\n");
    std::abort();
}

std::unique_ptr<DirectoryEnumerator> FileManager::enumeratorAtPath(const std::string&) const
{
    std::fprintf(stderr, "FileManager::enumeratorAtPath is not available yet\n");
    std::abort();
}

}  // namespace platform
