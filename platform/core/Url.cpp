/*
 * Checks, builds and takes apart URL text. URLWithString takes text that is already escaped and
 * refuses it if malformed, while fileURLWithPath takes a raw path and does the escaping itself. In
 * the other direction, path() asks isFileURL(), which relies on scheme(), and then undoes the
 * escapes.
 */
#include <platform/Url.h>

#include <cctype>
#include <cstring>

namespace platform {

namespace {

bool isHex(char c)
{
    // The cast matters: passing a negative char to the cctype functions is undefined.
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Characters that may stand in a URL reference without escaping (RFC 3986, plus "#" once).
bool isUrlCharacter(unsigned char c)
{
    if (std::isalnum(c))
        return true;
    return std::strchr("-._~:/?#[]@!$&'()*+,;=", c) != nullptr && c != '\0';
}

// Expects a character that isHex accepts; 'C' gives 'c' - 'a' + 10 = 12.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

}  // namespace

std::optional<Url> Url::URLWithString(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text, so "%4" at the very end is refused.
            if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2]))
                return std::nullopt;
            i += 2;
            continue;
        }
        if (!isUrlCharacter(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    return Url(text);
}

Url Url::fileURLWithPath(const std::string& absolutePath)
{
    static const char* hex = "0123456789ABCDEF";
    std::string text = "file://";
    for (unsigned char c : absolutePath) {
        if (std::isalnum(c) || std::strchr("-._~/!$&'()*+,;=:@", c)) {
            text.push_back(static_cast<char>(c));
        } else {
            // A space (0x20) becomes "%20": high four bits first, then the low four.
            text.push_back('%');
            text.push_back(hex[c >> 4]);
            text.push_back(hex[c & 15]);
        }
    }
    return Url(text);
}

std::optional<std::string> Url::scheme() const
{
    auto colon = m_text.find(':');
    if (colon == std::string::npos || colon == 0)
        return std::nullopt;
    for (std::size_t i = 0; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(m_text[i]);
        // A scheme must begin with a letter; digits and "+-." may only follow.
        if (!(std::isalnum(c) || c == '+' || c == '-' || c == '.') || (i == 0 && !std::isalpha(c)))
            return std::nullopt;
    }
    return m_text.substr(0, colon);
}

bool Url::isFileURL() const
{
    auto s = scheme();
    return s && (*s == "file" || *s == "FILE");
}

std::optional<std::string> Url::path() const
{
    if (!isFileURL())
        return std::nullopt;
    // Drops "file:", which is five characters.
    std::string rest = m_text.substr(5);
    if (rest.rfind("//", 0) == 0) {
        // Skips the host: "//localhost/a" gives "/a", and a host with no slash after it gives "/".
        auto slash = rest.find('/', 2);
        rest = slash == std::string::npos ? "/" : rest.substr(slash);
    }
    std::string decoded;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size()) {
            // "%C3" gives 12 * 16 + 3 = 195, one byte of the result.
            decoded.push_back(static_cast<char>(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2])));
            i += 2;
        } else {
            decoded.push_back(rest[i]);
        }
    }
    return decoded;
}

}  // namespace platform
