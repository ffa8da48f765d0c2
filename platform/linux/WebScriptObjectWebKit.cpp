#include "WebScriptObjectWebKit.h"

#include <jsc/jsc.h>

#include <memory>

#include <platform/Log.h>

#include "ScriptCallArguments.h"
#include "SynchronousWaitGLib.h"

namespace platform::linux_backend {

namespace {

// Runs with the arguments ScriptCallArguments builds: `name`, and the page function's
// arguments either as one plain `text` or as the JSON text `argsJson`. The answer is always an
// array, so that WebKit never sees a thenable at top level and never waits for it. A string
// answer comes as its length and its pieces (never the halves of a surrogate pair apart), so
// that reading it back holds one piece at a time beside the whole.
constexpr const char* CallBody = R"JS(
const f = window[name];
if (typeof f !== 'function') throw new TypeError('no function ' + name);
const r = argsJson === '' ? f.call(window, text) : f.apply(window, JSON.parse(argsJson));
if (r === undefined) return ['undefined'];
if (r === null) return ['null'];
switch (typeof r) {
case 'string': {
  const s = r.toWellFormed();
  const answer = ['string', s.length];
  for (let at = 0; at < s.length;) {
    let end = Math.min(at + 1048576, s.length);
    if (end < s.length && (s.charCodeAt(end - 1) & 0xFC00) === 0xD800) ++end;
    answer.push(s.slice(at, end));
    at = end;
  }
  return answer;
}
case 'number': return ['number', r];
case 'boolean': return ['boolean', r];
default: return ['object', Object.prototype.toString.call(r)];
}
)JS";

int callDepth = 0;

// Heap-held, so a late answer after the waiter left still finds valid state.
struct PendingCall {
    GMainLoop* loop = nullptr;
    // An owned reference, released by callWebScriptMethod; null when the call failed.
    JSCValue* value = nullptr;
    std::string error;
    bool done = false;
};

void callFinished(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* call = static_cast<PendingCall*>(data);
    GError* error = nullptr;
    call->value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (error) {
        call->error = error->message;
        g_error_free(error);
    }
    call->done = true;
    g_main_loop_quit(call->loop);
}

void appendStringOf(std::string& text, JSCValue* value)
{
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const char* data = bytes ? static_cast<const char*>(g_bytes_get_data(bytes, &size)) : nullptr;
    if (data)
        text.append(data, size);
    if (bytes)
        g_bytes_unref(bytes);
}

std::string stringOf(JSCValue* value)
{
    std::string text;
    appendStringOf(text, value);
    return text;
}

// The pieces of a string answer, from index 2 on, joined. One byte a UTF-16 unit is reserved
// up front, which a page of ASCII text fills exactly.
std::string joinedPieces(JSCValue* answer, JSCValue* length)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(jsc_value_to_double(length)));
    JSCValue* count = jsc_value_object_get_property(answer, "length");
    const auto end = static_cast<guint>(jsc_value_to_int32(count));
    g_object_unref(count);
    for (guint index = 2; index < end; ++index) {
        JSCValue* piece = jsc_value_object_get_property_at_index(answer, index);
        appendStringOf(text, piece);
        g_object_unref(piece);
    }
    return text;
}

ScriptValue fromTaggedAnswer(JSCValue* answer)
{
    if (!answer || !jsc_value_is_array(answer))
        return ScriptValue::noValue();
    JSCValue* tagValue = jsc_value_object_get_property_at_index(answer, 0);
    JSCValue* payload = jsc_value_object_get_property_at_index(answer, 1);
    const std::string tag = stringOf(tagValue);
    ScriptValue result = ScriptValue::noValue();
    if (tag == "undefined")
        result = ScriptValue::undefined();
    else if (tag == "null")
        result = ScriptValue::null();
    else if (tag == "string")
        result = ScriptValue::string(joinedPieces(answer, payload));
    else if (tag == "number")
        result = ScriptValue::number(jsc_value_to_double(payload));
    else if (tag == "boolean")
        result = ScriptValue::boolean(jsc_value_to_boolean(payload));
    else if (tag == "object")
        result = ScriptValue::object(stringOf(payload));
    g_object_unref(tagValue);
    g_object_unref(payload);
    return result;
}

}  // namespace

WebScriptObjectWebKit::WebScriptObjectWebKit(WebKitWebView* view)
    : m_view(WEBKIT_WEB_VIEW(g_object_ref(view)))
{
}

WebScriptObjectWebKit::~WebScriptObjectWebKit()
{
    g_object_unref(m_view);
}

ScriptValue WebScriptObjectWebKit::callWebScriptMethod(const std::string& name, const std::vector<ScriptValue>& arguments)
{
    if (callDepth > 0) {
        log("WebScriptObject: " + name + " was not called, as another script call is still waiting for its answer");
        return ScriptValue::noValue();
    }
    // The name travels as a GVariant string, which must be valid UTF-8 without NUL; no page
    // function has a name that is not.
    if (!g_utf8_validate_len(name.data(), name.size(), nullptr)) {
        log("WebScriptObject: a function name that is not plain UTF-8 text cannot be called");
        return ScriptValue::noValue();
    }
    // Borrows a plain text argument's bytes, which live until this returns; WebKit reads the
    // parameters into script values and drops them before its call function returns.
    GVariant* parameters = ScriptCallArguments::build(name, arguments);

    auto* call = new PendingCall;
    call->loop = g_main_loop_new(nullptr, FALSE);
    WebKitWebView* view = WEBKIT_WEB_VIEW(g_object_ref(m_view));
    ++callDepth;
    // Requests, window closes and frame reports that come meanwhile wait for the answer.
    auto wait = std::make_unique<SynchronousWaitGLib>();
    webkit_web_view_call_async_javascript_function(view, CallBody, -1, parameters,
        nullptr, nullptr, nullptr, callFinished, call);
    if (!call->done)
        g_main_loop_run(call->loop);
    wait.reset();
    --callDepth;

    ScriptValue result = fromTaggedAnswer(call->value);
    if (!call->error.empty())
        log("WebScriptObject: " + name + " gave no value: " + call->error);
    else if (!call->value || !jsc_value_is_array(call->value))
        // The body always answers an array: WebKit hands back nothing or undefined instead
        // when it cannot copy the answer out of the page, as happens to a text of 1 GiB.
        log("WebScriptObject: the answer of " + name + " could not be read: WebKit passed back no value in its "
            "place, as it does when the answer is too large to copy out of the page");
    if (call->value)
        g_object_unref(call->value);
    g_main_loop_unref(call->loop);
    delete call;
    g_object_unref(view);
    return result;
}

}  // namespace platform::linux_backend
