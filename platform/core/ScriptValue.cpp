/*
 * Describes a script value for debugging by choosing a text for the type the variant currently
 * holds.
 */
#include <platform/ScriptValue.h>

#include <sstream>

namespace platform {

std::string ScriptValue::debugDescription() const
{
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, NoValue>) {
                return "no value";
            } else if constexpr (std::is_same_v<T, Undefined>) {
                return "undefined";
            } else if constexpr (std::is_same_v<T, Null>) {
                return "null";
            } else if constexpr (std::is_same_v<T, std::string>) {
                // Gives the length in bytes instead of the text, so the content of a string does
                // not appear in the output.
                return "string(" + std::to_string(v.size()) + " bytes)";
            } else if constexpr (std::is_same_v<T, double>) {
                // Default stream formatting keeps six significant digits: 3.0 shows as "number(3)"
                // and 1234567 as "number(1.23457e+06)".
                std::ostringstream out;
                out << "number(" << v << ")";
                return out.str();
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? "boolean(true)" : "boolean(false)";
            } else {
                // The remaining type must have a description string; a new type in the variant
                // without one fails to compile here.
                return "object(" + v.description + ")";
            }
        },
        m_storage);
}

}  // namespace platform
