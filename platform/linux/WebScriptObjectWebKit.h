#pragma once

#include <vector>

#include <webkit2/webkit2.h>

#include <platform/WebView.h>

namespace platform::linux_backend {

// The main frame's window object of a WebKitGTK view. A call runs the page's function in the
// page's own script world and waits for it in a nested main loop, so it is synchronous for
// the caller while WebKit's messages keep flowing; nothing else of the program runs meanwhile
// (see SynchronousWaitGLib). Name and arguments travel as arguments of one constant function
// body; the answer comes back tagged, so a Promise is not awaited.
class WebScriptObjectWebKit : public WebScriptObject {
public:
    explicit WebScriptObjectWebKit(WebKitWebView* view);
    ~WebScriptObjectWebKit() override;

    // No value when the function is missing, throws, the page is gone, or a call is already
    // running (calls do not nest).
    ScriptValue callWebScriptMethod(const std::string& name, const std::vector<ScriptValue>& arguments) override;

private:
    WebKitWebView* m_view;
};

}  // namespace platform::linux_backend
