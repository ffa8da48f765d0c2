/*
 * Builds the services of the Linux backend in the order in which they need each other, and maps
 * interface class names to GTK objects. The running executable's path gives the bundle folder, and
 * the program name and bundle identifier found from it name the log, the defaults and the
 * application. The temporary folder is resolved only when first asked for.
 */
#include "LinuxPlatform.h"

#include <unistd.h>

#include <platform/Paths.h>
#include <platform/PlistUserDefaults.h>

#include <gtk/gtk.h>

#include "AlertGtk.h"
#include "ApplicationGtk.h"
#include "AuthorizationViewGtk.h"
#include "ButtonGtk.h"
#include "ImageGdk.h"
#include "LogLinux.h"
#include "TemporaryDirectoryLinux.h"
#include "TextFieldGtk.h"
#include "ViewGtk.h"
#include "WebViewWebKit.h"
#include "WindowGtk.h"
#include "WorkspaceGio.h"

namespace platform::linux_backend {

namespace {

std::string runningExecutable()
{
    std::string buffer(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink neither terminates the text nor reports a cut. A result that fills all 4096 bytes
    // may be incomplete, so it counts as a failure and gives an empty path.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size())
        return {};
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}

std::string parentOf(const std::string& path)
{
    // "/usr/bin/x" gives "/usr/bin", "/x" gives "/", and "x" gives ".".
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

std::string LinuxPlatform::mainBundlePathForExecutable(const std::string& executablePath)
{
    // "/opt/X.app/Contents/MacOS/X" gives "/opt/X.app", two folders above the executable's own;
    // "/usr/bin/x" gives "/usr/bin". Both folder names must match, with exact case.
    const std::string macos = parentOf(executablePath);
    const std::string contents = parentOf(macos);
    if (Paths::lastPathComponent(macos) == "MacOS" && Paths::lastPathComponent(contents) == "Contents")
        return parentOf(contents);
    return macos;
}

LinuxPlatform::LinuxPlatform(int argc, char** argv)
{
    const std::string executable = runningExecutable();
    m_mainBundle = std::make_unique<Bundle>(mainBundlePathForExecutable(executable));
    // When the executable cannot be read, the name falls back to "program" and the bundle path
    // above becomes ".".
    const std::string programName = executable.empty() ? std::string("program") : Paths::lastPathComponent(executable);
    m_programName = programName;
    m_log = std::make_unique<LogLinux>(programName);
    // A bundle without an identifier uses the program name for both the defaults and the
    // application.
    const std::string identifier = m_mainBundle->bundleIdentifier().value_or(programName);
    m_userDefaults = std::make_unique<PlistUserDefaults>(
        Paths::stringByAppendingPathComponent(Paths::homeDirectory(), "Library/Preferences"), identifier);
    // The exit callback below captures this object as a raw pointer. The member is declared before
    // m_application and so destroyed after it, which keeps the pointer valid for as long as the
    // application holds the callback.
    m_workspace = std::make_unique<WorkspaceGio>();
    m_application = std::make_unique<ApplicationGtk>(identifier, argc, argv);
    // A D-Bus activated default application has only been sent its Open call: ending the
    // process before it answers would lose the open.
    m_application->setBeforeExit([workspace = m_workspace.get()] {
        workspace->finishPendingOpens(WorkspaceGio::PendingOpensBound);
    });
}

LinuxPlatform::~LinuxPlatform()
{
    // Interface objects hold GTK widgets: they go before the application that closes GTK.
    m_loadedInterfaceObjects.clear();
}

Application& LinuxPlatform::application() { return *m_application; }
Workspace& LinuxPlatform::workspace() { return *m_workspace; }
UserDefaults& LinuxPlatform::standardUserDefaults() { return *m_userDefaults; }
Log& LinuxPlatform::log() { return *m_log; }

std::string LinuxPlatform::temporaryDirectory()
{
    // Decided once, so every file of this process goes to the same folder.
    if (!m_temporaryDirectory)
        m_temporaryDirectory = TemporaryDirectoryLinux::resolve(m_programName);
    return *m_temporaryDirectory;
}

std::shared_ptr<Object> LinuxPlatform::makeInterfaceObject(const std::string& className, const PlistDict& properties)
{
    // Windows are made by the application object; the other classes are created directly, and only
    // buttons and text fields receive the properties.
    if (className == "NSWindow")
        return m_application->makeWindow(properties);
    if (className == "NSView")
        return std::make_shared<ViewGtk>();
    if (className == "WebView")
        return std::make_shared<WebViewWebKit>();
    if (className == "NSButton")
        return std::make_shared<ButtonGtk>(properties);
    if (className == "NSTextField")
        return std::make_shared<TextFieldGtk>(properties);
    if (className == "SFAuthorizationView")
        return std::make_shared<AuthorizationViewGtk>();
    // An unknown class name gives null, which the caller has to expect.
    return nullptr;
}

std::shared_ptr<Alert> LinuxPlatform::makeAlert()
{
    return std::make_shared<AlertGtk>();
}

std::shared_ptr<Image> LinuxPlatform::makeImageWithContentsOfFile(const std::string& path)
{
    return ImageGdk::load(path);
}

void installLinuxPlatform(int argc, char** argv)
{
    Platform::install(std::make_unique<LinuxPlatform>(argc, argv));
}

bool openDisplay()
{
    // Unlike gtk_init, this call returns false without a display instead of ending the process.
    return gtk_init_check(nullptr, nullptr);
}

}  // namespace platform::linux_backend
