#pragma once

#include <optional>
#include <string>

namespace platform {

// An absolute or relative URL reference kept exactly as given: nothing is escaped or unescaped.
class Url {
public:
    // Nothing when the text is not a valid URL reference (characters outside RFC 3986, a
    // malformed percent escape), as the platform's URL parser refuses them.
    static std::optional<Url> URLWithString(const std::string& text);
    // A file URL for an absolute path, with the path percent-encoded.
    static Url fileURLWithPath(const std::string& absolutePath);

    const std::string& absoluteString() const { return m_text; }
    std::optional<std::string> scheme() const;
    // The decoded path of a file URL; nothing for other URLs.
    std::optional<std::string> path() const;
    bool isFileURL() const;

    // The readable form that log lines use in place of "%@".
    std::string description() const { return m_text; }

    bool operator==(const Url&) const = default;

private:
    explicit Url(std::string text) : m_text(std::move(text)) {}
    std::string m_text;
};

}  // namespace platform
