#include <platform/UserDefaults.h>

#include <charconv>

namespace platform {

namespace {

// A number's string value as the platform's number objects give it: integers and booleans
// in decimal, reals as with "%.16g" (so 2.0 gives "2"), whatever the locale.
std::string numberText(double value)
{
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 16);
    return std::string(buffer, written.ptr);
}

}  // namespace

std::optional<std::string> UserDefaults::stringForKey(const std::string& key)
{
    auto value = objectForKey(key);
    if (!value)
        return std::nullopt;
    if (const std::string* text = value->string())
        return *text;
    if (const std::int64_t* integer = value->integer())
        return std::to_string(*integer);
    if (const double* real = value->real())
        return numberText(*real);
    if (const bool* boolean = value->boolean())
        return std::string(*boolean ? "1" : "0");
    return std::nullopt;
}

}  // namespace platform
