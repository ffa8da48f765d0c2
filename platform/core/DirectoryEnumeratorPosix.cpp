#include "DirectoryEnumeratorPosix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

DirectoryEnumeratorPosix::DirectoryEnumeratorPosix(std::string path, FileManager::EnumerationErrorHandler onError)
    : m_path(std::move(path))
    , m_onError(std::move(onError))
{
}

std::unique_ptr<DirectoryEnumeratorPosix> DirectoryEnumeratorPosix::open(const std::string& path,
    FileManager::EnumerationErrorHandler onError)
{
    if (path.empty())
        return nullptr;
    // The folder itself may be reached through a link; nothing below it is.
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<DirectoryEnumeratorPosix> walk(new DirectoryEnumeratorPosix(path, std::move(onError)));
    if (walk->m_folders.push(fd, std::string()) != 0)
        return nullptr;
    return walk;
}

std::optional<std::string> DirectoryEnumeratorPosix::nextObject()
{
    if (m_pendingFolder)
        descendIntoPending();
    while (!m_folders.empty()) {
        std::optional<FolderStack::Entry> entry = m_folders.nextEntry();
        if (!entry) {
            m_folders.pop();
            continue;
        }
        if (entry->isFolder)
            m_pendingFolder = entry->name;
        return m_folders.relativePath(entry->name);
    }
    return std::nullopt;
}

// Enters the folder reported last, if it is still a folder at that name. One that is gone or
// is no longer a folder (a link now, say) is skipped quietly; one that cannot be entered or
// read is reported.
void DirectoryEnumeratorPosix::descendIntoPending()
{
    std::string name = std::move(*m_pendingFolder);
    m_pendingFolder.reset();
    std::size_t lost = 0;
    int parent = m_folders.currentFd(lost);
    if (parent < 0) {
        // An ancestor was moved or replaced: what is left of it is no longer below the top.
        m_folders.popTo(lost);
        return;
    }
    int fd = ::openat(parent, name.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        int code = errno;
        if (code != ENOENT && code != ENOTDIR && code != ELOOP)
            report(m_folders.relativePath(name), code);
        return;
    }
    if (int code = m_folders.push(fd, name))
        report(m_folders.relativePath(std::string()), code);
}

void DirectoryEnumeratorPosix::report(const std::string& relative, int code) const
{
    if (m_onError) {
        const std::string shown = m_path == "/" ? m_path + relative : m_path + "/" + relative;
        m_onError(Error{"NSPOSIXErrorDomain", code, "cannot read folder " + shown + ": " + std::strerror(code)});
    }
}

}  // namespace platform
