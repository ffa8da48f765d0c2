#pragma once

#include <deque>
#include <memory>
#include <string>

#include <webkit2/webkit2.h>

#include <platform/WebView.h>

#include "NativeWidget.h"

namespace platform::linux_backend {

class WebFrameWebKit;
class WebScriptObjectWebKit;

// A WebKitGTK web view. Frame-finished reports come from a script of ours that runs in every
// frame in a script world of its own, where the page's scripts can neither forge nor stop
// them. A failed load reports nothing. No policy question is answered here: WebKit's default
// policy decides.
class WebViewWebKit : public WebView, public NativeWidget {
public:
    WebViewWebKit();
    ~WebViewWebKit() override;

    void setFrameLoadDelegate(std::weak_ptr<FrameLoadDelegate> delegate) override { m_frameLoadDelegate = std::move(delegate); }
    void setPolicyDelegate(std::weak_ptr<PolicyDelegate> delegate) override { m_policyDelegate = std::move(delegate); }
    std::shared_ptr<WebFrame> mainFrame() override;
    std::shared_ptr<WebScriptObject> windowScriptObject() override;
    GtkWidget* gtkWidget() override { return GTK_WIDGET(m_view); }

    // Turns WebKit's web-process sandbox on when this machine can run it. Before the first view.
    static void enableSandboxWhereSupported();

private:
    struct Report {
        bool mainFrame;
        std::string url;
    };

    void load(const UrlRequest& request);
    void receive(Report report);
    void deliverHeldReports();
    static void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
    static void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);

    WebKitUserContentManager* m_contentManager;
    WebKitWebView* m_view;
    std::weak_ptr<FrameLoadDelegate> m_frameLoadDelegate;
    std::weak_ptr<PolicyDelegate> m_policyDelegate;
    std::shared_ptr<WebFrameWebKit> m_mainFrame;
    std::shared_ptr<WebScriptObjectWebKit> m_scriptObject;
    std::string m_requestedUrl;
    // Reports wait here while a synchronous wait runs (a script call), and go out in order after.
    std::deque<Report> m_heldReports;
    bool m_delivering = false;
};

}  // namespace platform::linux_backend
