/*
 * Wraps a WebKitGTK view so that its owner learns when frames finish loading. An injected script
 * posts a message on a frame's load event; onScriptMessage turns it into a Report, receive filters
 * and queues it, and deliverHeldReports hands the queue to the frame-load delegate in order of
 * arrival. While a synchronous wait runs the queue only grows, and a callback registered for its
 * end empties it. Delivery takes a shared reference to the view, so the view must be owned by a
 * shared_ptr.
 */
#include "WebViewWebKit.h"

#include <jsc/jsc.h>

#include <platform/Log.h>

#include "WebFrameWebKit.h"
#include "SynchronousWaitGLib.h"
#include "WebScriptObjectWebKit.h"

namespace platform::linux_backend {

namespace {

constexpr const char* ReportWorld = "corvel-launcher";
// ReportScript spells this name out as handlers.corvelFrame, so both must change together; on a
// mismatch the script finds no handler and returns without listening.
constexpr const char* ReportHandler = "corvelFrame";

// Runs at document start in every frame, in ReportWorld: it takes hold of the message handler
// before any page script runs, and page scripts, living in another world, see neither it nor
// this listener. Capture phase on the window, so a page cannot stop the event before us.
constexpr const char* ReportScript = R"JS(
(function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers.corvelFrame;
  if (!handler) return;
  var post = handler.postMessage.bind(handler);
  var doc = document;
  var reported = false;
  window.addEventListener('load', function (event) {
    if (reported || !event.isTrusted || event.target !== doc) return;
    reported = true;
    post({ top: window === window.top, href: String(doc.URL) });
  }, true);
})();
)JS";

bool sandboxRuns()
{
    gchar* bwrap = g_find_program_in_path("bwrap");
    if (!bwrap)
        return false;
    // A trial of the namespaces WebKit asks for; containers often refuse them.
    const gchar* argv[] = {bwrap, "--ro-bind", "/", "/", "--proc", "/proc", "--dev", "/dev",
        "--unshare-all", "--die-with-parent", "/bin/true", nullptr};
    gint status = -1;
    const gboolean spawned = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
        static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL), nullptr, nullptr,
        nullptr, nullptr, &status, nullptr);
    g_free(bwrap);
    // status is a raw wait status, not an exit code: on Linux an exit with 1 arrives as 256.
    // GLib's check accepts only a normal exit with 0, so a trial killed by a signal counts as
    // unsupported too.
    return spawned && g_spawn_check_wait_status(status, nullptr);
}

}  // namespace

void WebViewWebKit::enableSandboxWhereSupported()
{
    static bool decided = false;
    if (decided)
        return;
    // One decision holds for the whole process: the trial starts a program, and WebKit takes this
    // setting only before its first web process exists.
    decided = true;
    const bool supported = sandboxRuns();
    webkit_web_context_set_sandbox_enabled(webkit_web_context_get_default(), supported);
    if (!supported)
        log("WebView: the web-process sandbox cannot run on this machine (bwrap missing or refused); pages run without it");
}

WebViewWebKit::WebViewWebKit()
    : m_contentManager(webkit_user_content_manager_new())
{
    enableSandboxWhereSupported();
    // The part after "::" must equal the registered handler name. Connecting before registering
    // means no message can arrive unheard.
    g_signal_connect(m_contentManager, (std::string("script-message-received::") + ReportHandler).c_str(),
        G_CALLBACK(onScriptMessage), this);
    if (!webkit_user_content_manager_register_script_message_handler_in_world(m_contentManager, ReportHandler, ReportWorld))
        log("WebView: the frame-report handler could not be registered; no page will report finishing");
    WebKitUserScript* script = webkit_user_script_new_for_world(ReportScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, ReportWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(m_contentManager, script);
    webkit_user_script_unref(script);

    // The content manager can be given only at construction. A new widget's reference is floating;
    // sinking it makes it ours, so the view survives removal from its container.
    m_view = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", m_contentManager, nullptr)));
    g_signal_connect(m_view, "load-failed", G_CALLBACK(onLoadFailed), this);
    g_signal_connect(m_view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), this);
}

WebViewWebKit::~WebViewWebKit()
{
    // The handlers carry a raw this, and GTK may keep the view alive past our own reference, so
    // they go first.
    g_signal_handlers_disconnect_by_data(m_view, this);
    g_signal_handlers_disconnect_by_data(m_contentManager, this);
    m_scriptObject.reset();
    g_object_unref(m_view);
    g_object_unref(m_contentManager);
}

std::shared_ptr<WebFrame> WebViewWebKit::mainFrame()
{
    if (!m_mainFrame) {
        // The view owns the frame and the frame owns this callback; a strong capture would close a
        // cycle and keep all of them alive.
        std::weak_ptr<Object> weakSelf = weak_from_this();
        m_mainFrame = std::make_shared<WebFrameWebKit>(true, [weakSelf](const UrlRequest& request) {
            if (auto self = std::static_pointer_cast<WebViewWebKit>(weakSelf.lock()))
                self->load(request);
        });
    }
    return m_mainFrame;
}

std::shared_ptr<WebScriptObject> WebViewWebKit::windowScriptObject()
{
    if (!m_scriptObject)
        m_scriptObject = std::make_shared<WebScriptObjectWebKit>(m_view);
    return m_scriptObject;
}

void WebViewWebKit::load(const UrlRequest& request)
{
    if (!request.URL()) {
        log("WebView: the request has no URL, so nothing is loaded");
        return;
    }
    m_requestedUrl = request.URL()->absoluteString();
    webkit_web_view_load_uri(m_view, m_requestedUrl.c_str());
}

void WebViewWebKit::onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
{
    auto* self = static_cast<WebViewWebKit*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_object(value))
        return;
    // Both property values are new references, released below, while value itself belongs to
    // result.
    JSCValue* top = jsc_value_object_get_property(value, "top");
    JSCValue* href = jsc_value_object_get_property(value, "href");
    Report report {jsc_value_to_boolean(top) != FALSE, ""};
    if (jsc_value_is_string(href)) {
        char* text = jsc_value_to_string(href);
        report.url = text;
        g_free(text);
    }
    g_object_unref(top);
    g_object_unref(href);
    self->receive(std::move(report));
}

void WebViewWebKit::receive(Report report)
{
    // WebKit shows a blank main page in place of a port it refuses to load: not our page.
    if (report.mainFrame && report.url == "about:blank" && m_requestedUrl != "about:blank")
        return;
    // Queued even when no wait runs, so a new report cannot overtake one already held.
    m_heldReports.push_back(std::move(report));
    if (SynchronousWaitGLib::inProgress()) {
        std::weak_ptr<Object> weakSelf = weak_from_this();
        SynchronousWaitGLib::runWhenNone([weakSelf] {
            if (auto self = std::static_pointer_cast<WebViewWebKit>(weakSelf.lock()))
                self->deliverHeldReports();
        });
        return;
    }
    deliverHeldReports();
}

void WebViewWebKit::deliverHeldReports()
{
    // A delegate may run a script call, whose wait lets new reports in. The nested delivery
    // returns here, and the outer loop picks those reports up, which keeps the order.
    if (m_delivering)
        return;
    // The delegate may drop the last outside reference to this view; the loop still needs the
    // members afterwards.
    auto keepAlive = shared_from_this();
    m_delivering = true;
    while (!m_heldReports.empty() && !SynchronousWaitGLib::inProgress()) {
        Report report = std::move(m_heldReports.front());
        m_heldReports.pop_front();
        auto delegate = m_frameLoadDelegate.lock();
        // Without a delegate the report is dropped, not kept for a later one.
        if (!delegate)
            continue;
        // A subframe gets a fresh object for each report, with no load function, so its identity
        // says nothing across reports.
        std::shared_ptr<WebFrame> frame = report.mainFrame ? mainFrame() : std::make_shared<WebFrameWebKit>(false, nullptr);
        delegate->webViewDidFinishLoadForFrame(*this, *frame);
    }
    m_delivering = false;
}

gboolean WebViewWebKit::onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer)
{
    log(std::string("WebView: loading ") + (uri ? uri : "") + " failed: " + (error ? error->message : "unknown error"));
    // Handled: WebKit's own error page would load, and report finishing, in its place.
    return TRUE;
}

void WebViewWebKit::onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer)
{
    log(std::string("WebView: the web process ended unexpectedly (")
        + (reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "out of memory" : "ended by the program")
        + ")");
}

}  // namespace platform::linux_backend
