#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// A real folder under the temporary directory, removed with everything in it at the end,
// with the few helpers the file-manager tests build their trees with.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& root() const { return m_root; }
    std::string path(const std::string& relative) const { return m_root + "/" + relative; }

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

    // Runs body as the unprivileged user "nobody" when the tests run as root (with the folder
    // handed over to that user first), as the current user otherwise. Gives body's text, or
    // nothing when no switch of user was possible.
    std::optional<std::string> runUnprivileged(const std::function<std::string()>& body) const;

private:
    std::string m_root;
};
