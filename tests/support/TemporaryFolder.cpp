/*
 * Builds, inspects and deletes scratch trees for tests. The constructor makes the root folder and
 * stores its path, which the methods put before the relative names they are given; the destructor
 * walks that tree twice, first opening up permissions and then deleting. The class's building
 * steps report failure by throwing through check, while the clean-up callbacks ignore failures so
 * that the walk goes on.
 */
#include "TemporaryFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace {

void check(bool ok, const std::string& what)
{
    if (!ok)
        throw std::runtime_error(what);
}

int unlockFolder(const char* path, const struct stat* st, int type, FTW*)
{
    // Adds the owner's rights and keeps the other bits: 0555 becomes 0755, and 0 becomes 0700.
    if (type == FTW_D || type == FTW_DNR)
        ::chmod(path, (st->st_mode & 07777) | S_IRWXU);
    return 0;
}

int removeEntry(const char* path, const struct stat*, int type, FTW*)
{
    // FTW_DEPTH reports a folder after its contents (FTW_DP), so rmdir finds it already emptied.
    if (type == FTW_DP || type == FTW_D || type == FTW_DNR)
        ::rmdir(path);
    else
        ::unlink(path);
    return 0;
}

void collect(const std::string& base, const std::string& relative, std::vector<std::string>& out)
{
    // Paths in out stay relative to base: with relative "a", an entry "b" is recorded as "a/b".
    std::string folder = relative.empty() ? base : base + "/" + relative;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* item = ::readdir(dir)) {
        std::string name = item->d_name;
        if (name == "." || name == "..")
            continue;
        std::string child = relative.empty() ? name : relative + "/" + name;
        // Recorded before the descent, so a folder that cannot be opened is still listed, without
        // its contents.
        out.push_back(child);
        struct stat st {};
        // lstat does not follow links, so a link to a folder is listed but not entered.
        if (::lstat((base + "/" + child).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            collect(base, child, out);
    }
    ::closedir(dir);
}

}  // namespace

TemporaryFolder::TemporaryFolder()
{
    // An unset, empty or relative TMPDIR falls back to /tmp, which keeps m_path absolute.
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base == '/' ? base : "/tmp") + "/unit-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
    check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp " + pattern);
    m_path = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    // Walked without following links, and through descriptors, so that neither a folder made
    // unreadable nor a tree deeper than PATH_MAX is left behind.
    ::nftw(m_path.c_str(), unlockFolder, 16, FTW_PHYS);
    ::nftw(m_path.c_str(), removeEntry, 16, FTW_PHYS | FTW_DEPTH);
}

void TemporaryFolder::makeFolder(const std::string& relative) const
{
    check(::mkdir((*this / relative).c_str(), 0755) == 0, "mkdir " + relative);
}

void TemporaryFolder::writeFile(const std::string& relative, const std::string& text) const
{
    int fd = ::open((*this / relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    check(fd >= 0, "create " + relative);
    // A short write counts as failure. The result is kept until the descriptor is closed, because
    // check may throw.
    bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    check(written, "write " + relative);
}

void TemporaryFolder::makeLink(const std::string& target, const std::string& relative) const
{
    check(::symlink(target.c_str(), (*this / relative).c_str()) == 0, "symlink " + relative);
}

void TemporaryFolder::setMode(const std::string& relative, unsigned mode) const
{
    check(::chmod((*this / relative).c_str(), mode) == 0, "chmod " + relative);
}

void TemporaryFolder::makeChain(const std::string& relative, int levels) const
{
    // The qualified name is needed: plain makeChain would find this method and call it again.
    testsupport::makeChain(*this / relative, levels);
}

bool TemporaryFolder::has(const std::string& relative) const
{
    struct stat st {};
    return ::lstat((*this / relative).c_str(), &st) == 0;
}

std::vector<std::string> TemporaryFolder::listing(const std::string& relative) const
{
    std::vector<std::string> out;
    collect(relative.empty() ? m_path : *this / relative, std::string(), out);
    std::sort(out.begin(), out.end());
    return out;
}

void makeChain(const std::string& path, int levels)
{
    // Holds one folder descriptor between levels and uses only one-letter names, so no long path
    // is ever passed. With levels 2 the result is f, d, d/f and d/d; the last d stays empty.
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    check(fd >= 0, "open " + path);
    for (int i = 0; i < levels; ++i) {
        int file = ::openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        bool ok = file >= 0 && ::mkdirat(fd, "d", 0755) == 0;
        if (file >= 0)
            ::close(file);
        // The parent is closed before the check, so a throw leaks no descriptor.
        int next = ok ? ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        ::close(fd);
        check(next >= 0, "chain level " + std::to_string(i));
        fd = next;
    }
    ::close(fd);
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace testsupport
