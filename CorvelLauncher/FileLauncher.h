#pragma once

#include <memory>
#include <optional>
#include <string>

#include <platform/Object.h>
#include <platform/WebView.h>

class FileLauncherTestAccess;

// Drives the web-view window of a document request: loads the import page, hands the
// document's text to the page and opens what the page answers. The request's document path
// and import page URL are held at class level, shared by every FileLauncher.
class FileLauncher : public platform::Object, public platform::FrameLoadDelegate, public platform::PolicyDelegate {
public:
    std::string className() const override { return "FileLauncher"; }

    // Each replaces the class-level value with a private copy of its argument.
    static void SetFileName(const std::string& fileName);
    static void SetAutoOpenUrl(const std::string& autoOpenUrl);

    // Makes this object the web view's frame-load and policy delegate and starts loading the
    // class-level import page URL in the main frame.
    void awakeFromNib() override;

    // The first finished frame of any window hands the class-level document to the page,
    // writes and opens a text answer, releases both class-level values and quits.
    void webViewDidFinishLoadForFrame(platform::WebView& sender, platform::WebFrame& frame) override;

    // The temporary page file's path; logs the temporary folder on every call.
    std::string GetTemporaryFilePath();

    // Outlet: the web view of the window. Not owned: the window keeps it alive.
    void setWebBrowser(const std::shared_ptr<platform::Object>& webBrowser) { m_webBrowser = webBrowser; }

private:
    friend class FileLauncherTestAccess;
    static void ReleaseClassLevelValues();

    std::weak_ptr<platform::Object> m_webBrowser;

    static std::optional<std::string> FileLauncher_fileName;
    static std::optional<std::string> FileLauncher_autoOpenUrl;
};
