#pragma once

#include <functional>

#include <platform/WebView.h>

namespace platform::linux_backend {

// A frame of a WebKitGTK page. Only the main frame loads; it hands the request to its view.
class WebFrameWebKit : public WebFrame {
public:
    using Loader = std::function<void(const UrlRequest&)>;
    WebFrameWebKit(bool mainFrame, Loader loader);

    bool isMainFrame() const override { return m_mainFrame; }
    void loadRequest(const UrlRequest& request) override;

private:
    bool m_mainFrame;
    Loader m_loader;
};

}  // namespace platform::linux_backend
