/*
 * Replaces a file's contents in one step: the bytes go to a temporary file beside the target, are
 * flushed, and the temporary is then renamed over the target. A reader opening the path sees
 * either the old contents or the new ones, not a half-written mix. Every failure before the rename
 * leaves the target as it was and goes through failWith, which fills in the caller's error, if one
 * was passed, and returns false.
 */
#include <platform/AtomicFile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace platform {

namespace {

// "a/b" gives "a", "/b" gives "/" and "b" gives ".". The temporary file has to share the target's
// folder because rename() cannot cross file systems.
std::string folderOf(const std::string& path)
{
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string randomSuffix()
{
    // One generator per thread, so concurrent writers share no state and need no lock.
    static thread_local std::mt19937_64 generator(std::random_device{}());
    static const char* alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string suffix;
    for (int i = 0; i < 12; ++i)
        suffix.push_back(alphabet[generator() % 62]);
    return suffix;
}

bool failWith(std::optional<Error>* error, const std::string& what, const std::string& path, int code)
{
    if (error)
        *error = Error{"NSPOSIXErrorDomain", code, what + " " + path + ": " + std::strerror(code)};
    return false;
}

}  // namespace

bool AtomicFile::write(const std::string& bytes, const std::string& path, std::optional<Error>* error)
{
    if (path.empty())
        return failWith(error, "cannot write to", "an empty path", ENOENT);
    std::string base = path;
    if (auto slash = base.rfind('/'); slash != std::string::npos)
        base = base.substr(slash + 1);
    const std::string folder = folderOf(path);

    // A fresh name in the same folder, created exclusively so nothing already there is reused.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder + "/." + base + "." + randomSuffix() + ".tmp";
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        // Only a name collision is worth another try with a new suffix; other errors would just
        // repeat.
        if (fd < 0 && errno != EEXIST)
            return failWith(error, "cannot create a temporary file for", path, errno);
    }
    if (fd < 0)
        return failWith(error, "cannot create a temporary file for", path, EEXIST);

    // The code is a parameter so that errno is read before close and unlink can change it.
    auto abandon = [&](const std::string& what, int code) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return failWith(error, what, path, code);
    };

    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return abandon("cannot write", errno);
        }
        // A write may take only part of the data: with 10 bytes left and 4 written, the next round
        // offers the remaining 6.
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    // Flushed before the rename, or a crash could leave the target's name on incomplete data.
    if (::fsync(fd) != 0)
        return abandon("cannot flush", errno);
    // Does not go through abandon, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        int code = errno;
        ::unlink(temporary.c_str());
        return failWith(error, "cannot close", path, code);
    }
    // rename() replaces a link at path as a name; it never writes through it.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int code = errno;
        ::unlink(temporary.c_str());
        return failWith(error, "cannot replace", path, code);
    }
    // Make the rename itself durable.
    int dirfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd >= 0) {
        ::fsync(dirfd);
        ::close(dirfd);
    }
    return true;
}

}  // namespace platform
