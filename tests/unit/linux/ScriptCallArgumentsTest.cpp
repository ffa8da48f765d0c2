/*
 * Checks which of two routes a script call's arguments take when they are packed into a GVariant
 * dictionary. A table pairs argument lists with the expected "text" and "argsJson" entries, and
 * one test builds each dictionary and reads it back key by key. In the table "argsJson" stays
 * empty just where a lone text is passed on as it is.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linux/ScriptCallArguments.h"

using platform::ScriptValue;
using platform::linux_backend::ScriptCallArguments;
using namespace std::string_literals;

namespace {

// What one key of the built a{sv} holds, as bytes.
std::string entry(GVariant* parameters, const char* key)
{
    GVariant* value = g_variant_lookup_value(parameters, key, G_VARIANT_TYPE_STRING);
    // A marker of its own, so that an absent key cannot pass for one that holds an empty string.
    if (!value)
        return "<missing>";
    gsize size = 0;
    const char* text = g_variant_get_string(value, &size);
    std::string bytes(text, size);
    g_variant_unref(value);
    return bytes;
}

struct RouteCase {
    const char* what;
    std::vector<ScriptValue> arguments;
    std::string text;
    std::string argsJson;
};

}  // namespace

TEST(ScriptCallArguments, OneTextAGVariantStringCanCarryTravelsUntouchedAndAnythingElseAsJson)
{
    const std::string large(1 << 20, 'q');
    const RouteCase cases[] = {
        {"text with quotes and a script end tag", {ScriptValue::string("a\"b</script>\xE2\x80\xA8\xF0\x9F\x98\x80")},
            "a\"b</script>\xE2\x80\xA8\xF0\x9F\x98\x80", ""},
        {"empty text", {ScriptValue::string("")}, "", ""},
        {"large text", {ScriptValue::string(large)}, large, ""},
        {"text with NUL", {ScriptValue::string("a\0b"s)}, "", "[\"a\\u0000b\"]"},
        {"text that is no UTF-8", {ScriptValue::string("a\xFFz")}, "", "[\"a\xEF\xBF\xBDz\"]"},
        {"no argument", {}, "", "[]"},
        {"two texts", {ScriptValue::string("a"), ScriptValue::string("b")}, "", "[\"a\",\"b\"]"},
        {"a number", {ScriptValue::number(3)}, "", "[3]"},
    };
    for (const RouteCase& routeCase : cases) {
        SCOPED_TRACE(routeCase.what);
        // Sinking takes over a floating reference, which the unref at the end of the round
        // releases.
        GVariant* parameters = g_variant_ref_sink(ScriptCallArguments::build("SafariInjectData", routeCase.arguments));
        EXPECT_TRUE(g_variant_is_normal_form(parameters));
        EXPECT_EQ(entry(parameters, "name"), "SafariInjectData");
        EXPECT_EQ(entry(parameters, "text"), routeCase.text);
        EXPECT_EQ(entry(parameters, "argsJson"), routeCase.argsJson);
        g_variant_unref(parameters);
    }
}
