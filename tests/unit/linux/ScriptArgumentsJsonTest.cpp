/*
 * Checks how script arguments become JSON text for the Linux backend. One group of cases feeds
 * single strings to quote, covering escapes and malformed UTF-8; the last test encodes a list with
 * each kind of value and so covers the order, the separators and the values that JSON cannot
 * express.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <ostream>

#include "linux/ScriptArgumentsJson.h"

using platform::ScriptValue;
using platform::linux_backend::ScriptArgumentsJson;

namespace {

struct QuoteCase {
    const char* what;
    std::string text;
    std::string json;
};

void PrintTo(const QuoteCase& quoteCase, std::ostream* out)
{
    *out << quoteCase.what;
}

class QuoteTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteTest, GivesTheJsonStringLiteral)
{
    EXPECT_EQ(ScriptArgumentsJson::quote(GetParam().text), GetParam().json);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(Texts, QuoteTest, ::testing::Values(
    QuoteCase {"empty", "", "\"\""},
    QuoteCase {"quotes and backslash", "a\"b\\c'd", "\"a\\\"b\\\\c'd\""},
    QuoteCase {"nul and controls", "A\0B\n\t\x1f"s, "\"A\\u0000B\\u000a\\u0009\\u001f\""},
    QuoteCase {"script end tag stays text", "</script>", "\"</script>\""},
    QuoteCase {"line and paragraph separators kept", "\xE2\x80\xA8\xE2\x80\xA9", "\"\xE2\x80\xA8\xE2\x80\xA9\""},
    QuoteCase {"beyond the BMP kept", "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", "\"\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\""},
    QuoteCase {"delete is no control", "\x7f", "\"\x7f\""},
    QuoteCase {"stray continuation byte", "a\x80z", "\"a\xEF\xBF\xBDz\""},
    QuoteCase {"truncated sequence at the end", "a\xE2\x82", "\"a\xEF\xBF\xBD\xEF\xBF\xBD\""},
    QuoteCase {"overlong slash", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
    QuoteCase {"encoded surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    QuoteCase {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}),
    [](const auto& testInfo) {
        // gtest names may not hold blanks or punctuation, so "delete is no control" becomes
        // "delete_is_no_control".
        std::string name;
        for (char c : std::string(testInfo.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(ScriptArgumentsJson, EncodesEveryKindOfArgumentInOrder)
{
    const std::vector<ScriptValue> arguments {
        ScriptValue::string("x\"y"),
        ScriptValue::number(2.5),
        ScriptValue::number(-0.1),
        ScriptValue::number(std::numeric_limits<double>::infinity()),
        ScriptValue::boolean(true),
        ScriptValue::boolean(false),
        ScriptValue::null(),
        ScriptValue::undefined(),
        ScriptValue::noValue(),
        ScriptValue::object("[object Object]"),
    };
    // Numbers are written with up to 17 significant digits, enough to read back the same double,
    // hence the tail of -0.1. Infinity has no JSON form and becomes null, as do undefined, no
    // value and objects, whose text is dropped.
    EXPECT_EQ(ScriptArgumentsJson::encode(arguments),
        "[\"x\\\"y\",2.5,-0.10000000000000001,null,true,false,null,null,null,null]");
    EXPECT_EQ(ScriptArgumentsJson::encode({}), "[]");
}

}  // namespace
