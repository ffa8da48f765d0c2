/*
 * Calls JavaScript functions in a real WebKit page through WebScriptObjectWebKit and checks what
 * arrives there and what comes back. The fixture loads a small page, turns the main loop until
 * loading has finished, and only then creates the script object over the view. The tests send
 * texts, numbers and other values and compare the answers as ScriptValue. A call that fails is
 * expected to give noValue and one line in the fake platform's log.
 */
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include "fake/FakePlatform.h"
#include "linux/WebScriptObjectWebKit.h"

using platform::ScriptValue;
using platform::linux_backend::WebScriptObjectWebKit;
using namespace std::string_literals;

namespace platform {

// Short strings with their bytes, so a failure shows what differs.
void PrintTo(const ScriptValue& value, std::ostream* out)
{
    // GoogleTest finds this function through the type of its argument, which is why it stands in
    // the namespace of ScriptValue. A null pointer here means that the value is no string.
    const std::string* text = value.stringValue();
    if (!text || text->size() > 200) {
        *out << value.debugDescription();
        return;
    }
    *out << "string \"";
    // Unsigned, so that bytes from 80 up do not turn negative and print as two hex digits: the
    // bytes C3 A9 become \xc3\xa9. Quotes and backslashes are escaped as well, which keeps the
    // output unambiguous.
    for (unsigned char c : *text) {
        if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"') {
            *out << c;
        } else {
            // An escape takes four characters and the terminating NUL, so it fits.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            *out << escaped;
        }
    }
    *out << '"';
}

}  // namespace platform

namespace {

// codePoints shows what the page received; echo sends it back; describe shows a whole list.
constexpr const char* Page = R"HTML(<!DOCTYPE html><html><head><script>
function codePoints(text) { return Array.from(text, c => c.codePointAt(0).toString(16)).join(' '); }
function echo(text) { return text; }
function describe() { return Array.prototype.map.call(arguments, a => typeof a + ':' + String(a)).join('|'); }
function answerOf(kind) {
  return { number: 2.5, yes: true, nothing: null, undefined: undefined, list: [1], promise: Promise.resolve('x') }[kind];
}
function fails() { throw new Error('failed on purpose'); }
</script></head><body></body></html>)HTML";

// A real WebKit view showing Page, in a context that keeps nothing on disk.
class WebScriptObjectWebKitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_fake = &platform::fake::FakePlatform::install();
        WebKitWebContext* context = webkit_web_context_new_ephemeral();
        // A new widget comes with a floating reference; sinking makes it the fixture's own, which
        // TearDown releases. The view holds its context itself, so the local reference to that can
        // go.
        m_view = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new_with_context(context)));
        g_object_unref(context);
        bool loaded = false;
        // The plus turns the lambda into a plain function pointer, and the address of the flag
        // travels as user data.
        g_signal_connect(m_view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
            if (event == WEBKIT_LOAD_FINISHED)
                *static_cast<bool*>(done) = true;
        }), &loaded);
        webkit_web_view_load_html(m_view, Page, nullptr);
        while (!loaded)
            g_main_context_iteration(nullptr, TRUE);
        // The flag lives in this stack frame, so the handler has to go before SetUp returns. A
        // later load would otherwise write to a variable that no longer exists.
        g_signal_handlers_disconnect_matched(m_view, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, &loaded);
        script = std::make_unique<WebScriptObjectWebKit>(m_view);
    }
    void TearDown() override
    {
        // The script object goes before the view it was built on.
        script.reset();
        g_object_unref(m_view);
        platform::fake::FakePlatform::uninstall();
    }
    ScriptValue call(const std::string& name, const std::vector<ScriptValue>& arguments)
    {
        return script->callWebScriptMethod(name, arguments);
    }

    const std::vector<std::string>& journal() const { return m_fake->lines(); }

    std::unique_ptr<WebScriptObjectWebKit> script;

private:
    platform::fake::FakePlatform* m_fake = nullptr;
    WebKitWebView* m_view = nullptr;
};

struct TextCase {
    const char* what;
    std::string sent;
    std::string seenCodePoints;  // what the page function received
    std::string answered;        // what its answer reads back as
};

// The s suffix keeps what follows a NUL in the literal. The page lists code points, so F0 9F 98 80
// shows as the single 1f600 although JavaScript stores it as two units. The lone byte 80 arrives
// as fffd and comes back as EF BF BD.
const TextCase textCases[] = {
    {"empty", "", "", ""},
    {"quotes, backslash and a script end tag", "'\"\\</script>", "27 22 5c 3c 2f 73 63 72 69 70 74 3e", "'\"\\</script>"},
    {"line and paragraph separators", "\xE2\x80\xA8\xE2\x80\xA9", "2028 2029", "\xE2\x80\xA8\xE2\x80\xA9"},
    {"beyond the BMP", "\xF0\x9F\x98\x80\xF0\x90\x8D\x88", "1f600 10348", "\xF0\x9F\x98\x80\xF0\x90\x8D\x88"},
    {"NUL", "A\0B"s, "41 0 42", "A\0B"s},
    {"NUL beside beyond the BMP and a quote", "\0\xF0\x9F\x98\x80\""s, "0 1f600 22", "\0\xF0\x9F\x98\x80\""s},
    {"a byte that is no UTF-8", "a\x80z", "61 fffd 7a", "a\xEF\xBF\xBDz"},
};

}  // namespace

TEST_F(WebScriptObjectWebKitTest, EveryCharacterOfATextArrivesAndComesBack)
{
    for (const TextCase& textCase : textCases) {
        SCOPED_TRACE(textCase.what);
        // Two calls tell the directions apart: this answer is plain ASCII and shows what the page
        // received, while the echo below also tests the way back.
        EXPECT_EQ(call("codePoints", {ScriptValue::string(textCase.sent)}), ScriptValue::string(textCase.seenCodePoints));
        EXPECT_EQ(call("echo", {ScriptValue::string(textCase.sent)}), ScriptValue::string(textCase.answered));
    }
}

TEST_F(WebScriptObjectWebKitTest, LongAnswersComeBackWholeWhereverTheirPairsFall)
{
    // Millions of UTF-16 units, every other one the first half of a pair: wherever the answer
    // is cut into pieces, some cut falls inside a pair, on one side of it or the other.
    const std::string smile = "\xF0\x9F\x98\x80";
    // 1,500,000 characters of four bytes make 6,000,000 bytes and 3,000,000 UTF-16 units. The "a"
    // put in front below shifts each pair by one unit. The third text has a NUL and a two-byte
    // character after 3,000,000 plain ones, so a cut at the NUL would show.
    std::string pairs;
    for (int i = 0; i < 1500000; ++i)
        pairs += smile;
    for (const std::string& text : {pairs, "a" + pairs, std::string(3000000, 'x') + "\0\xC3\xA9"s}) {
        const ScriptValue answer = call("echo", {ScriptValue::string(text)});
        ASSERT_TRUE(answer.stringValue());
        EXPECT_EQ(answer.stringValue()->size(), text.size());
        // Compared as a boolean, so that a failure does not print megabytes of text.
        EXPECT_TRUE(*answer.stringValue() == text) << "the answer differs from the text sent, of " << text.size() << " bytes";
    }
}

TEST_F(WebScriptObjectWebKitTest, ArgumentListsOfEveryKindArriveInOrder)
{
    EXPECT_EQ(call("describe", {}), ScriptValue::string(""));
    EXPECT_EQ(call("describe", {ScriptValue::string("a"), ScriptValue::string("b")}), ScriptValue::string("string:a|string:b"));
    // JavaScript's typeof gives "object" for null, hence the last entry of the expected text.
    EXPECT_EQ(call("describe", {ScriptValue::string("x\"y"), ScriptValue::number(2.5), ScriptValue::boolean(true), ScriptValue::null()}),
        ScriptValue::string("string:x\"y|number:2.5|boolean:true|object:null"));
    EXPECT_EQ(call("describe", {ScriptValue::number(7)}), ScriptValue::string("number:7"));
}

TEST_F(WebScriptObjectWebKitTest, AnswersOfEveryKindAreTold)
{
    // Null and undefined have to stay distinct. The promise is told as an object and not awaited,
    // so its 'x' does not appear.
    const std::pair<const char*, ScriptValue> cases[] = {
        {"number", ScriptValue::number(2.5)},
        {"yes", ScriptValue::boolean(true)},
        {"nothing", ScriptValue::null()},
        {"undefined", ScriptValue::undefined()},
        {"list", ScriptValue::object("[object Array]")},
        {"promise", ScriptValue::object("[object Promise]")},
    };
    for (const auto& [kind, expected] : cases)
        EXPECT_EQ(call("answerOf", {ScriptValue::string(kind)}), expected) << kind;
    EXPECT_TRUE(journal().empty());

    // A function that throws and one that does not exist both give noValue, which differs from the
    // undefined that a successful call may return.
    EXPECT_EQ(call("fails", {}), ScriptValue::noValue());
    EXPECT_EQ(call("noSuchFunction", {ScriptValue::string("x")}), ScriptValue::noValue());
    ASSERT_EQ(journal().size(), 2u);
    // rfind from position 0 can match only at the start, so this compares the prefix and leaves
    // the wording of the error after it open.
    EXPECT_EQ(journal()[0].rfind("log WebScriptObject: fails gave no value: ", 0), 0u) << journal()[0];
    EXPECT_NE(journal()[0].find("failed on purpose"), std::string::npos) << journal()[0];
    EXPECT_EQ(journal()[1].rfind("log WebScriptObject: noSuchFunction gave no value: ", 0), 0u) << journal()[1];
}
