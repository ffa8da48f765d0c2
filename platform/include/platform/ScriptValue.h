#pragma once

#include <string>
#include <variant>

namespace platform {

// A value that crosses between native code and a page's scripts. The undefined value is an
// alternative of its own, distinct from null and from no value at all (a call that threw, or
// found no function to call).
class ScriptValue {
public:
    struct NoValue {
        bool operator==(const NoValue&) const = default;
    };
    struct Undefined {
        bool operator==(const Undefined&) const = default;
    };
    struct Null {
        bool operator==(const Null&) const = default;
    };
    // Any script object: plain objects, arrays, functions, promises.
    struct ScriptObject {
        std::string description;
        bool operator==(const ScriptObject&) const = default;
    };
    using Storage = std::variant<NoValue, Undefined, Null, std::string, double, bool, ScriptObject>;

    ScriptValue() = default;  // no value
    static ScriptValue noValue() { return ScriptValue(NoValue{}); }
    static ScriptValue undefined() { return ScriptValue(Undefined{}); }
    static ScriptValue null() { return ScriptValue(Null{}); }
    static ScriptValue string(std::string text) { return ScriptValue(std::move(text)); }
    static ScriptValue number(double value) { return ScriptValue(value); }
    static ScriptValue boolean(bool value) { return ScriptValue(value); }
    static ScriptValue object(std::string description) { return ScriptValue(ScriptObject{std::move(description)}); }

    const Storage& storage() const { return m_storage; }
    bool isNoValue() const { return std::holds_alternative<NoValue>(m_storage); }
    bool isUndefined() const { return std::holds_alternative<Undefined>(m_storage); }
    bool isNull() const { return std::holds_alternative<Null>(m_storage); }
    // The text when this is a string, else nullptr.
    const std::string* stringValue() const { return std::get_if<std::string>(&m_storage); }

    // A short readable form for logs and test journals: undefined, null, no value,
    // string(<n> bytes), number(<v>), boolean(<v>), object(<description>).
    std::string debugDescription() const;

    bool operator==(const ScriptValue&) const = default;

private:
    template<typename T>
    explicit ScriptValue(T value) : m_storage(std::move(value)) {}
    Storage m_storage;
};

}  // namespace platform
