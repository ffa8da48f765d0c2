#pragma once

#include <memory>
#include <string>
#include <vector>

#include <platform/ScriptValue.h>
#include <platform/UrlRequest.h>
#include <platform/View.h>

namespace platform {

class WebView;

// One frame of a web view's page: the main frame or an inner (iframe) frame.
class WebFrame {
public:
    virtual ~WebFrame() = default;
    virtual bool isMainFrame() const = 0;
    // Starts loading the request in this frame and returns at once; the end of the load
    // reaches the frame-load delegate. Only the main frame can be asked to load.
    virtual void loadRequest(const UrlRequest& request) = 0;
};

// The window object of the script environment of the page in the main frame.
class WebScriptObject {
public:
    virtual ~WebScriptObject() = default;
    // Calls the page's function of that name with the arguments and returns its result.
    // Synchronous for the caller. A missing function or a thrown error gives no value.
    virtual ScriptValue callWebScriptMethod(const std::string& name, const std::vector<ScriptValue>& arguments) = 0;
};

// Receives a web view's load reports; only the page-finished report exists here.
class FrameLoadDelegate {
public:
    virtual ~FrameLoadDelegate() = default;
    // A frame of sender, the main frame or any inner frame, has finished loading.
    // A load that fails gives no report.
    virtual void webViewDidFinishLoadForFrame(WebView& sender, WebFrame& frame) = 0;
};

// A policy delegate that answers no question: every navigation, new-window and content-type
// decision is the web view's default policy.
class PolicyDelegate {
public:
    virtual ~PolicyDelegate() = default;
};

class WebView : public View {
public:
    std::string className() const override { return "WebView"; }
    void addSubview(const std::shared_ptr<View>&) override {}

    // The web view does not keep its delegates alive.
    virtual void setFrameLoadDelegate(std::weak_ptr<FrameLoadDelegate> delegate) = 0;
    virtual void setPolicyDelegate(std::weak_ptr<PolicyDelegate> delegate) = 0;
    virtual std::shared_ptr<WebFrame> mainFrame() = 0;
    virtual std::shared_ptr<WebScriptObject> windowScriptObject() = 0;
};

}  // namespace platform
