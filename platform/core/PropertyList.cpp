/*
 * Represents a property list as a variant value and converts it to and from libplist's node trees.
 * Reading goes from readFile through parse to fromNode, which copies everything out; writing goes
 * through toNode to toXml or toBinary. Node trees live only during a conversion and are freed by
 * Node, so no libplist memory leaves this code. Failure to read is nullopt, and a single
 * unsupported node fails the whole document.
 */
#include <platform/PropertyList.h>

#include <plist/plist.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform {

// The default is an empty dictionary, not an empty value, so keys can be added right away.
PropertyList::PropertyList() : m_storage(PlistDict{}) {}
PropertyList::PropertyList(std::string value) : m_storage(std::move(value)) {}
// Without this overload a string literal would convert to bool, since that built-in conversion
// wins over one to std::string.
PropertyList::PropertyList(const char* value) : m_storage(std::string(value)) {}
PropertyList::PropertyList(std::int64_t value) : m_storage(value) {}
// Without this overload a plain int would be ambiguous between the 64-bit, double and bool
// constructors.
PropertyList::PropertyList(int value) : m_storage(static_cast<std::int64_t>(value)) {}
PropertyList::PropertyList(double value) : m_storage(value) {}
PropertyList::PropertyList(bool value) : m_storage(value) {}
PropertyList::PropertyList(PlistData value) : m_storage(std::move(value)) {}
PropertyList::PropertyList(PlistArray value) : m_storage(std::move(value)) {}
PropertyList::PropertyList(PlistDict value) : m_storage(std::move(value)) {}

// The pointer refers into this value's own dictionary and must not outlive it or its entry. Null
// means that the key is missing or that this value is no dictionary.
const PropertyList* PropertyList::objectForKey(const std::string& key) const
{
    const PlistDict* d = dict();
    if (!d)
        return nullptr;
    auto it = d->find(key);
    return it == d->end() ? nullptr : &it->second;
}

// The typed getters do not convert: a number stored under the key gives nullopt here, just like a
// missing key.
std::optional<std::string> PropertyList::stringForKey(const std::string& key) const
{
    const PropertyList* value = objectForKey(key);
    if (!value || !value->string())
        return std::nullopt;
    return *value->string();
}

std::optional<std::int64_t> PropertyList::integerForKey(const std::string& key) const
{
    const PropertyList* value = objectForKey(key);
    if (!value || !value->integer())
        return std::nullopt;
    return *value->integer();
}

std::optional<bool> PropertyList::booleanForKey(const std::string& key) const
{
    const PropertyList* value = objectForKey(key);
    if (!value || !value->boolean())
        return std::nullopt;
    return *value->boolean();
}

namespace {

// Owns a libplist node tree.
struct Node {
    plist_t node = nullptr;
    explicit Node(plist_t n) : node(n) {}
    // plist_free releases the children as well, so only the root of a tree may be wrapped.
    ~Node() { if (node) plist_free(node); }
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    plist_t release() { plist_t n = node; node = nullptr; return n; }
};

// Copies a node and, recursively, its children; the caller keeps ownership of the node.
std::optional<PropertyList> fromNode(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_STRING:
    case PLIST_KEY: {
        // libplist hands out a copy of the text that must be freed here; a null one becomes an
        // empty string.
        char* text = nullptr;
        plist_get_string_val(node, &text);
        std::string value = text ? text : "";
        std::free(text);
        return PropertyList(std::move(value));
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return PropertyList(static_cast<std::int64_t>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return PropertyList(value);
    }
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return PropertyList(value != 0);
    }
    case PLIST_DATA: {
        char* bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        PlistData data;
        // The buffer is a copy with an explicit length, so the data may contain zero bytes.
        data.bytes.assign(reinterpret_cast<std::uint8_t*>(bytes), reinterpret_cast<std::uint8_t*>(bytes) + length);
        std::free(bytes);
        return PropertyList(std::move(data));
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        // The fraction is in microseconds: 10 s and 500000 us give 10.5. The value is a plain
        // double from here on, so toNode writes it back as a real, not as a date.
        plist_get_date_val(node, &sec, &usec);
        // Seconds since 2001-01-01, shown as a number of seconds; nothing here reads dates.
        return PropertyList(static_cast<double>(sec) + usec / 1e6);
    }
    case PLIST_ARRAY: {
        PlistArray array;
        uint32_t count = plist_array_get_size(node);
        for (uint32_t i = 0; i < count; ++i) {
            // The item is borrowed from the array and must not be freed. One that cannot be
            // converted fails the array instead of leaving a gap that would shift the indexes.
            auto item = fromNode(plist_array_get_item(node, i));
            if (!item)
                return std::nullopt;
            array.push_back(std::move(*item));
        }
        return PropertyList(std::move(array));
    }
    case PLIST_DICT: {
        PlistDict dict;
        plist_dict_iter it = nullptr;
        // The iterator is allocated by libplist and must be freed on both ways out of the loop, as
        // must the key copied in each round. The value is borrowed from the dictionary.
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            // A null value marks the end of the dictionary.
            if (!value) {
                std::free(key);
                break;
            }
            auto item = fromNode(value);
            if (!item) {
                std::free(key);
                std::free(it);
                return std::nullopt;
            }
            dict.emplace(key ? key : "", std::move(*item));
            std::free(key);
        }
        std::free(it);
        return PropertyList(std::move(dict));
    }
    // Types without a counterpart in the variant end here, and the nullopt passes up through every
    // enclosing array and dictionary.
    default:
        return std::nullopt;
    }
}

// Builds a new tree that the caller must free. Appending or setting an item hands the child to its
// parent, so freeing the root is enough.
plist_t toNode(const PropertyList& value)
{
    return std::visit(
        [](const auto& v) -> plist_t {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return plist_new_string(v.c_str());
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return plist_new_uint(static_cast<uint64_t>(v));
            } else if constexpr (std::is_same_v<T, double>) {
                return plist_new_real(v);
            } else if constexpr (std::is_same_v<T, bool>) {
                return plist_new_bool(v ? 1 : 0);
            } else if constexpr (std::is_same_v<T, PlistData>) {
                return plist_new_data(reinterpret_cast<const char*>(v.bytes.data()), v.bytes.size());
            } else if constexpr (std::is_same_v<T, PlistArray>) {
                plist_t array = plist_new_array();
                for (const auto& item : v)
                    plist_array_append_item(array, toNode(item));
                return array;
            } else {
                // This last branch takes whatever the tests above leave over, which is the
                // dictionary; a new type in the variant needs its own branch before it.
                plist_t dict = plist_new_dict();
                for (const auto& [key, item] : v)
                    plist_dict_set_item(dict, key.c_str(), toNode(item));
                return dict;
            }
        },
        value.storage());
}

}  // namespace

std::optional<PropertyList> PropertyList::parse(const std::string& bytes)
{
    if (bytes.empty())
        return std::nullopt;
    plist_t root = nullptr;
    // The binary form is recognized by its leading bytes; anything else is tried as XML, and root
    // stays null if that fails.
    if (plist_is_binary(bytes.data(), static_cast<uint32_t>(bytes.size())))
        plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    else
        plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root)
        return std::nullopt;
    // Frees the tree on return, which is possible because fromNode copies.
    Node owner(root);
    return fromNode(root);
}

std::optional<PropertyList> PropertyList::readFile(const std::string& path, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot open " + path;
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // An empty file opens but does not parse, so it is reported as not a property list. On success
    // error is left as it was.
    auto parsed = parse(bytes.str());
    if (!parsed && error)
        *error = path + " is not a property list";
    return parsed;
}

std::string PropertyList::toXml() const
{
    Node node(toNode(*this));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node.node, &xml, &length);
    // Both variables start out empty, so output that libplist does not produce gives an empty
    // string.
    std::string out(xml ? xml : "", length);
    plist_to_xml_free(xml);
    return out;
}

std::string PropertyList::toBinary() const
{
    Node node(toNode(*this));
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(node.node, &bin, &length);
    // The explicit length matters here: binary output contains zero bytes that would end a C
    // string early.
    std::string out(bin ? bin : "", length);
    plist_to_bin_free(bin);
    return out;
}

}  // namespace platform
