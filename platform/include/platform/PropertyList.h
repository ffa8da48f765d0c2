#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform {

class PropertyList;
using PlistArray = std::vector<PropertyList>;
using PlistDict = std::map<std::string, PropertyList>;

// Binary payload of a <data> element; kept apart from strings so the two never mix.
struct PlistData {
    std::vector<std::uint8_t> bytes;
    bool operator==(const PlistData&) const = default;
};

// One property-list value: string, integer, real, boolean, data, array or dictionary.
// Dates are read as their ISO 8601 text. Read and written with libplist (XML or binary).
class PropertyList {
public:
    using Storage = std::variant<std::string, std::int64_t, double, bool, PlistData, PlistArray, PlistDict>;

    PropertyList();  // an empty dictionary
    PropertyList(std::string value);
    PropertyList(const char* value);
    PropertyList(std::int64_t value);
    PropertyList(int value);
    PropertyList(double value);
    PropertyList(bool value);
    PropertyList(PlistData value);
    PropertyList(PlistArray value);
    PropertyList(PlistDict value);

    const Storage& storage() const { return m_storage; }

    const std::string* string() const { return std::get_if<std::string>(&m_storage); }
    const std::int64_t* integer() const { return std::get_if<std::int64_t>(&m_storage); }
    const double* real() const { return std::get_if<double>(&m_storage); }
    const bool* boolean() const { return std::get_if<bool>(&m_storage); }
    const PlistData* data() const { return std::get_if<PlistData>(&m_storage); }
    const PlistArray* array() const { return std::get_if<PlistArray>(&m_storage); }
    const PlistDict* dict() const { return std::get_if<PlistDict>(&m_storage); }
    PlistDict* dict() { return std::get_if<PlistDict>(&m_storage); }

    // The value under key when this is a dictionary holding one, else nullptr.
    const PropertyList* objectForKey(const std::string& key) const;
    // The string under key, or nothing when the key is missing or holds another kind of value.
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::optional<std::int64_t> integerForKey(const std::string& key) const;
    std::optional<bool> booleanForKey(const std::string& key) const;

    bool operator==(const PropertyList&) const = default;

    // Parses XML or binary property-list bytes; nothing when they are not a property list.
    static std::optional<PropertyList> parse(const std::string& bytes);
    // Reads and parses a file; nothing when it cannot be read or parsed, with the reason in *error.
    static std::optional<PropertyList> readFile(const std::string& path, std::string* error = nullptr);

    std::string toXml() const;
    std::string toBinary() const;

private:
    Storage m_storage;
};

}  // namespace platform
