/*
 * Stands in for a web view without loading or running anything: requests and script calls are
 * stored and journaled, and script answers come from the handler. A load ends only when a finish
 * method is called, which passes the frame through report to the frame-load delegate.
 */
#include "FakeWebView.h"

namespace platform::fake {

void FakeWebFrame::loadRequest(const UrlRequest& request)
{
    m_requests.push_back(request);
    m_journal.record("loadRequest " + (request.URL() ? request.URL()->absoluteString() : std::string("(no URL)")));
}

ScriptValue FakeWebScriptObject::callWebScriptMethod(const std::string& name, const std::vector<ScriptValue>& arguments)
{
    m_calls.push_back(arguments);
    std::string line = "callWebScriptMethod " + name + " [";
    // Arguments a and b to f give "callWebScriptMethod f [a, b]"; no arguments give "[]".
    for (std::size_t i = 0; i < arguments.size(); ++i)
        line += (i ? ", " : "") + arguments[i].debugDescription();
    m_journal.record(line + "]");
    return m_handler ? m_handler(name, arguments) : ScriptValue::noValue();
}

// The script object keeps a reference to handler, so the caller's ScriptHandler must outlive it.
FakeWebView::FakeWebView(Journal& journal, const ScriptHandler& handler)
    : m_mainFrame(std::make_shared<FakeWebFrame>(journal, true))
    , m_scriptObject(std::make_shared<FakeWebScriptObject>(journal, handler))
    , m_journal(journal)
{
}

void FakeWebView::finishMainFrameLoad()
{
    report(*m_mainFrame);
}

void FakeWebView::finishInnerFrameLoad()
{
    m_innerFrames.push_back(std::make_shared<FakeWebFrame>(m_journal, false));
    report(*m_innerFrames.back());
}

void FakeWebView::report(WebFrame& frame)
{
    // Locking keeps the delegate alive during the call; when it is gone, the report is dropped.
    if (auto receiver = m_frameLoadDelegate.lock())
        receiver->webViewDidFinishLoadForFrame(*this, frame);
}

}  // namespace platform::fake
