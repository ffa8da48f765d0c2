/*
 * Passes load requests for the main frame to the callback it was built with; a subframe, or a
 * frame without a callback, logs and does nothing.
 */
#include "WebFrameWebKit.h"

#include <platform/Log.h>

namespace platform::linux_backend {

WebFrameWebKit::WebFrameWebKit(bool mainFrame, Loader loader)
    : m_mainFrame(mainFrame)
    , m_loader(std::move(loader))
{
}

void WebFrameWebKit::loadRequest(const UrlRequest& request)
{
    if (!m_mainFrame || !m_loader) {
        log("WebFrame: only the main frame of a web view can be asked to load; the request is ignored");
        return;
    }
    m_loader(request);
}

}  // namespace platform::linux_backend
