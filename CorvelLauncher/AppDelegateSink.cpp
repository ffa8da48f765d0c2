/*
 * Decides what becomes of an open-document request. For an existing path it stores the document
 * path and the import page URL in FileLauncher's class-level values, loads the web-view interface
 * and leaves the application running. The start-page request opens a page through the workspace
 * and terminates; any other request just terminates.
 */
#include "AppDelegateSink.h"

#include <optional>

#include <platform/Bundle.h>
#include <platform/FileManager.h>
#include <platform/Url.h>
#include <platform/Workspace.h>

#include "CorvellaService.h"
#include "FileLauncher.h"

namespace {

// Something existing at the path makes it a document; otherwise "123" asks for the start page.
bool CheckForInitialFileToLoad(const std::string& requestedPath, std::optional<std::string>& documentPath)
{
    documentPath.reset();
    // The existence test comes first, so a file that is really named "123" is opened as a
    // document.
    if (platform::FileManager::defaultManager().fileExistsAtPath(requestedPath)) {
        documentPath = requestedPath;
        return true;
    }
    return requestedPath.compare(corvel::StartPageRequest) == 0;
}

}  // namespace

AppDelegateSink::AppDelegateSink(std::string baseUrl)
    : m_baseUrl(std::move(baseUrl))
{
}

bool AppDelegateSink::applicationOpenFile(platform::Application&, const std::string& filename)
{
    bool opened = false;
    std::optional<std::string> documentPath;
    platform::Application& application = platform::Application::sharedApplication();
    if (CheckForInitialFileToLoad(filename, documentPath)) {
        if (documentPath) {
            const std::string importPageUrl = m_baseUrl + corvel::ImportPageName;
            // Both values must be set before the interface is loaded, because
            // FileLauncher::awakeFromNib reads the URL from there.
            FileLauncher::SetFileName(*documentPath);
            FileLauncher::SetAutoOpenUrl(importPageUrl);
            // The application is the definition's owner; the platform owns the application,
            // so the owner reference is a non-owning one.
            std::shared_ptr<platform::Object> owner(std::shared_ptr<void>(), &application);
            platform::Bundle::loadNibNamed(corvel::WebViewInterfaceName, owner);
            opened = true;
        } else {
            const std::string startPageUrl = m_baseUrl + corvel::StartPageName;
            // A string that makes no URL opens nothing, yet the application still terminates.
            if (auto url = platform::Url::URLWithString(startPageUrl))
                platform::Workspace::sharedWorkspace().openURL(*url);
            application.terminate(shared_from_this());
        }
    } else {
        application.terminate(shared_from_this());
    }
    return opened;
}
