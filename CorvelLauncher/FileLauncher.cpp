/*
 * Carries one document from disk through the import page to a temporary page file. Loading the
 * interface leads to awakeFromNib, which starts the import page; the finished load then reads the
 * document, passes its text to the page's script function, saves the answer and opens it. The path
 * and URL travel in class-level values, so they must be set before the interface is loaded.
 */
#include "FileLauncher.h"

#include <vector>

#include <platform/Application.h>
#include <platform/ClassRegistry.h>
#include <platform/Log.h>
#include <platform/Paths.h>
#include <platform/TextFile.h>
#include <platform/Url.h>
#include <platform/UrlRequest.h>
#include <platform/Workspace.h>

#include "CorvellaService.h"

std::optional<std::string> FileLauncher::FileLauncher_fileName;
std::optional<std::string> FileLauncher::FileLauncher_autoOpenUrl;

namespace {

// Lets the interface definition create a FileLauncher by name and connect its outlet; both strings
// have to match the names used in that definition.
const platform::ClassRegistry::Registrar registrar{{
    "FileLauncher",
    [] { return std::make_shared<FileLauncher>(); },
    {{"m_webBrowser",
        [](platform::Object& self, const std::shared_ptr<platform::Object>& value) {
            static_cast<FileLauncher&>(self).setWebBrowser(value);
        }}},
    {},
}};

}  // namespace

void FileLauncher::SetFileName(const std::string& fileName)
{
    std::string copy(fileName);
    FileLauncher_fileName = std::move(copy);
}

void FileLauncher::SetAutoOpenUrl(const std::string& autoOpenUrl)
{
    std::string copy(autoOpenUrl);
    FileLauncher_autoOpenUrl = std::move(copy);
}

void FileLauncher::ReleaseClassLevelValues()
{
    FileLauncher_autoOpenUrl.reset();
    FileLauncher_fileName.reset();
}

void FileLauncher::awakeFromNib()
{
    const std::optional<std::string> autoOpenUrl = FileLauncher_autoOpenUrl;
    auto webView = std::dynamic_pointer_cast<platform::WebView>(m_webBrowser.lock());
    if (!webView)
        return;
    auto self = std::static_pointer_cast<FileLauncher>(shared_from_this());
    // The delegates are set before the request starts, so the end of the load cannot be missed.
    webView->setFrameLoadDelegate(self);
    webView->setPolicyDelegate(self);
    auto mainFrame = webView->mainFrame();
    // A missing or unparsable URL becomes an empty optional, and the request is still made with
    // it.
    std::optional<platform::Url> url = autoOpenUrl ? platform::Url::URLWithString(*autoOpenUrl) : std::nullopt;
    if (mainFrame)
        mainFrame->loadRequest(platform::UrlRequest::requestWithURL(std::move(url)));
}

void FileLauncher::webViewDidFinishLoadForFrame(platform::WebView&, platform::WebFrame&)
{
    std::optional<std::string> text;
    if (FileLauncher_fileName)
        text = platform::TextFile::stringWithContentsOfFile(*FileLauncher_fileName);

    // An absent text gives an empty argument list, not an empty string argument.
    std::vector<platform::ScriptValue> arguments;
    if (text)
        arguments.push_back(platform::ScriptValue::string(std::move(*text)));

    // Starting from no value lets a vanished web view or a missing script object take the same
    // path as a page that answers nothing.
    platform::ScriptValue answer = platform::ScriptValue::noValue();
    if (auto webView = std::dynamic_pointer_cast<platform::WebView>(m_webBrowser.lock())) {
        if (auto scriptObject = webView->windowScriptObject())
            answer = scriptObject->callWebScriptMethod(corvel::InjectFunctionName, arguments);
    }

    // Only a page text is written and opened: any other answer has nothing to show, and a
    // failed write must not open a page left there by an earlier document.
    if (const std::string* pageText = answer.stringValue()) {
        const std::string path = GetTemporaryFilePath();
        std::optional<platform::Error> error;
        if (platform::TextFile::writeToFile(*pageText, path, &error))
            platform::Workspace::sharedWorkspace().openFile(path);
        else
            platform::log("CorvelLauncher: the page file was not written, so nothing is opened: " + error->localizedDescription);
    }

    // The values go only after the document has been read. Quitting follows whether or not a page
    // was opened.
    ReleaseClassLevelValues();
    platform::Application::sharedApplication().terminate(shared_from_this());
}

std::string FileLauncher::GetTemporaryFilePath()
{
    const std::string temporaryDirectory = platform::Paths::temporaryDirectory();
    platform::log(corvel::TemporaryDirectoryLogPrefix + temporaryDirectory);
    // No separator is added, so the folder must end in one: "/tmp/" gives
    // "/tmp/CorvelLaunchFile.htm".
    return temporaryDirectory + corvel::TemporaryPageFileName;
}
