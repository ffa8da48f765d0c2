/*
 * Turns script arguments into JSON text, copying valid UTF-8 through and replacing broken bytes.
 * encode walks the arguments and sends strings to quote, which relies on validSequenceLength to
 * decide how many bytes to copy at a time.
 */
#include "ScriptArgumentsJson.h"

#include <cmath>
#include <cstdio>

namespace platform::linux_backend {

namespace {

// Length of the valid UTF-8 sequence at text[at], or 0 when none starts there.
std::size_t validSequenceLength(const std::string& text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out, as they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;  // overlong
        if (lead == 0xED)
            high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;  // overlong
        if (lead == 0xF4)
            high = 0x8F;  // beyond U+10FFFF
    } else
        return 0;
    // This must come before the reads of the following bytes, which are not checked against the
    // end of the text.
    if (at + length > text.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    }
    return length;
}

}  // namespace

std::string ScriptArgumentsJson::quote(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 2);
    out.push_back('"');
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
            ++at;
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
            ++at;
        } else if (std::size_t length = validSequenceLength(text, at)) {
            out.append(text, at, length);
            at += length;
        } else {
            // These three bytes are U+FFFD. Only one input byte is skipped, so the bytes E2 82 41
            // give two replacement characters and then "A", and no valid character after a broken
            // one is lost.
            out += "\xEF\xBF\xBD";
            ++at;
        }
    }
    out.push_back('"');
    return out;
}

std::string ScriptArgumentsJson::encode(const std::vector<ScriptValue>& arguments)
{
    std::string out = "[";
    for (const ScriptValue& argument : arguments) {
        // Anything beyond the opening bracket means an earlier argument was written, so a comma is
        // due.
        if (out.size() > 1)
            out.push_back(',');
        if (const std::string* text = argument.stringValue()) {
            out += quote(*text);
        } else if (const double* number = std::get_if<double>(&argument.storage()); number && std::isfinite(*number)) {
            char buffer[32];
            // 17 significant digits bring back the same double when parsed: 0.1 is written as
            // 0.10000000000000001, while 3 stays "3".
            std::snprintf(buffer, sizeof buffer, "%.17g", *number);
            out += buffer;
        } else if (const bool* flag = std::get_if<bool>(&argument.storage())) {
            out += *flag ? "true" : "false";
        } else {
            out += "null";
        }
    }
    out.push_back(']');
    return out;
}

}  // namespace platform::linux_backend
