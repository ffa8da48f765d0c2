#pragma once

#include <string>
#include <vector>

namespace testsupport {

// A fresh folder below $TMPDIR (or /tmp), removed with everything in it at the end, whatever a
// test did to its permissions and however deep it grew; with the helpers tests build trees with.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& relative) const { return m_path + "/" + relative; }

    void makeFolder(const std::string& relative) const;
    void writeFile(const std::string& relative, const std::string& text = "x") const;
    void makeLink(const std::string& target, const std::string& relative) const;
    void setMode(const std::string& relative, unsigned mode) const;
    // A chain of levels folders named "d" below relative, each holding a file "f", built
    // through descriptors so its depth may exceed PATH_MAX.
    void makeChain(const std::string& relative, int levels) const;

    // True when anything, a dangling link included, is at relative.
    bool has(const std::string& relative) const;
    // Every path below relative (or the whole folder), relative to it, sorted.
    std::vector<std::string> listing(const std::string& relative = std::string()) const;

private:
    std::string m_path;
};

// A chain of levels folders named "d" below the folder at path, each holding a file "f",
// built through descriptors so its depth may exceed PATH_MAX; throws when a level fails.
void makeChain(const std::string& path, int levels);

// The bytes of a file at any path, written or read whole.
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

}  // namespace testsupport
