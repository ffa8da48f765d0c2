#include "ScriptCallArguments.h"

#include "ScriptArgumentsJson.h"

namespace platform::linux_backend {

namespace {

GVariant* copiedString(const std::string& text)
{
    return g_variant_new_take_string(g_strndup(text.data(), text.size()));
}

// The text's own bytes with the NUL that std::string keeps after them: a GVariant string's
// serialised form, valid as checked by plainText, so nothing is copied or checked again.
GVariant* borrowedString(const std::string& text)
{
    return g_variant_new_from_data(G_VARIANT_TYPE_STRING, text.c_str(), text.size() + 1, TRUE, nullptr, nullptr);
}

}  // namespace

const std::string* ScriptCallArguments::plainText(const std::vector<ScriptValue>& arguments)
{
    if (arguments.size() != 1)
        return nullptr;
    const std::string* text = arguments.front().stringValue();
    // g_utf8_validate_len fails on any NUL byte, too.
    if (!text || !g_utf8_validate_len(text->data(), text->size(), nullptr))
        return nullptr;
    return text;
}

GVariant* ScriptCallArguments::build(const std::string& name, const std::vector<ScriptValue>& arguments)
{
    const std::string* text = plainText(arguments);
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&builder, "{sv}", "name", copiedString(name));
    g_variant_builder_add(&builder, "{sv}", "text", text ? borrowedString(*text) : g_variant_new_string(""));
    g_variant_builder_add(&builder, "{sv}", "argsJson",
        text ? g_variant_new_string("") : copiedString(ScriptArgumentsJson::encode(arguments)));
    return g_variant_builder_end(&builder);
}

}  // namespace platform::linux_backend
