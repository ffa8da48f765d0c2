/*
 * Loads a text file of unknown encoding as UTF-8 and hands writing over to AtomicFile. The bytes
 * are read whole first, then a byte-order mark selects UTF-16 or is stripped from UTF-8. Text
 * without a UTF-16 mark is kept unchanged if it is valid UTF-8 and otherwise read as Latin-1,
 * which accepts any byte. Thus only a failed read gives no result; an empty file gives an empty
 * string.
 */
#include <platform/TextFile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include <platform/AtomicFile.h>

namespace platform {

namespace {

// Only a regular file (or a link to one) is read. Opening does not block, as it would on a
// FIFO without a writer, and does not make a terminal ours; what was opened then decides, so
// a FIFO, a device such as /dev/zero or a folder is never read at all.
std::optional<std::string> readWhole(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    // The size only saves reallocations; reading goes on to the end of the file, whatever size was
    // reported.
    if (st.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            // A signal interrupted the read before any data arrived, so it is simply tried again.
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

// Expects a code point up to 0x10FFFF and writes one to four bytes: 0xE9 becomes C3 A9, its top
// two payload bits in the lead byte and the low six in the next.
void appendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const std::string& bytes, std::size_t from)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    std::size_t i = from;
    while (i < n) {
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        std::uint32_t code;
        std::uint32_t minimum;
        // The lead byte gives the length, the first payload bits and the smallest code point that
        // needs that length. A stray continuation byte such as 0x80 matches no case.
        if ((c & 0xE0) == 0xC0) {
            length = 2, code = c & 0x1F, minimum = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, code = c & 0x0F, minimum = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, code = c & 0x07, minimum = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end is invalid; this also keeps the loop below within the
        // bytes.
        if (i + length > n)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (s[i + k] & 0x3F);
        }
        // C0 80 decodes to 0, below the two-byte minimum of 0x80, so it is refused as overlong; ED
        // A0 80 decodes to the surrogate 0xD800.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string decodeUtf16(const std::string& bytes, bool bigEndian)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    auto unit = [&](std::size_t i) -> std::uint32_t {
        return bigEndian ? (s[i] << 8 | s[i + 1]) : (s[i + 1] << 8 | s[i]);
    };
    std::string out;
    out.reserve(n);
    std::size_t i = 2;  // after the byte-order mark
    while (i + 1 < n) {
        std::uint32_t u = unit(i);
        i += 2;
        // A high surrogate joins the next unit only if that is a low one: D83D DE00 gives 0x10000
        // + 0xF400 + 0x200 = 0x1F600. Otherwise the next unit is left unconsumed and decoded by
        // itself.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            std::uint32_t low = unit(i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                i += 2;
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                continue;
            }
        }
        // An unpaired surrogate has no valid UTF-8 form, so the replacement character takes its
        // place.
        appendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
    }
    if (i < n)
        appendUtf8(out, 0xFFFD);  // a lone trailing byte
    return out;
}

std::string decodeLatin1(const std::string& bytes)
{
    std::string out;
    // Bytes from 0x80 up take two bytes in UTF-8, so twice the size is the upper bound.
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes)
        appendUtf8(out, c);
    return out;
}

}  // namespace

std::optional<std::string> TextFile::stringWithContentsOfFile(const std::string& path)
{
    auto bytes = readWhole(path);
    if (!bytes)
        return std::nullopt;
    const std::string& b = *bytes;
    auto startsWith = [&](std::initializer_list<unsigned char> prefix) {
        if (b.size() < prefix.size())
            return false;
        std::size_t i = 0;
        for (unsigned char c : prefix) {
            // Without the cast, 0xFF would compare as -1 where char is signed, and no mark would
            // match.
            if (static_cast<unsigned char>(b[i++]) != c)
                return false;
        }
        return true;
    };
    // The UTF-16 marks are tested first because FF and FE never occur in valid UTF-8, so such a
    // file would otherwise end up as Latin-1.
    if (startsWith({0xFF, 0xFE}))
        return decodeUtf16(b, false);
    if (startsWith({0xFE, 0xFF}))
        return decodeUtf16(b, true);
    bool bom = startsWith({0xEF, 0xBB, 0xBF});
    // A lone E9 at the end fails the check and is read as Latin-1 "é", while C3 A9 passes and
    // stays as it is.
    if (isValidUtf8(b, bom ? 3 : 0))
        return bom ? b.substr(3) : b;
    return decodeLatin1(b);
}

bool TextFile::writeToFile(const std::string& text, const std::string& path, std::optional<Error>* error)
{
    return AtomicFile::write(text, path, error);
}

}  // namespace platform
