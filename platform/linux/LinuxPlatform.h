#pragma once

#include <memory>
#include <optional>
#include <string>

#include <platform/Bundle.h>
#include <platform/Platform.h>

namespace platform::linux_backend {

class ApplicationGtk;
class LogLinux;
class WorkspaceGio;

// The real backend: GTK 3 windows, WebKitGTK web views, GIO for default applications,
// POSIX files, libplist defaults. Made once by installLinuxPlatform.
class LinuxPlatform : public Platform {
public:
    // argc and argv stay owned by the caller and must outlive the platform (main's own).
    LinuxPlatform(int argc, char** argv);
    ~LinuxPlatform() override;

    Application& application() override;
    Workspace& workspace() override;
    UserDefaults& standardUserDefaults() override;
    Bundle& mainBundle() override { return *m_mainBundle; }
    Log& log() override;
    std::string temporaryDirectory() override;
    std::shared_ptr<Object> makeInterfaceObject(const std::string& className, const PlistDict& properties) override;
    std::shared_ptr<Alert> makeAlert() override;
    std::shared_ptr<Image> makeImageWithContentsOfFile(const std::string& path) override;

    // The X.app folder around the running executable (.../X.app/Contents/MacOS/X), or the
    // executable's own folder when it does not sit in a bundle.
    static std::string mainBundlePathForExecutable(const std::string& executablePath);

private:
    std::unique_ptr<Bundle> m_mainBundle;
    std::unique_ptr<LogLinux> m_log;
    std::unique_ptr<UserDefaults> m_userDefaults;
    std::unique_ptr<WorkspaceGio> m_workspace;
    std::unique_ptr<ApplicationGtk> m_application;
    std::optional<std::string> m_temporaryDirectory;
    std::string m_programName;  // names the log lines and the private temporary folder
};

// Installs the Linux backend for the process. Call once from main, before anything else
// reaches the platform; argc and argv are main's and are handed to the event loop untouched.
void installLinuxPlatform(int argc, char** argv);

// Opens the display now, for a program that builds its windows before it runs the event loop
// (which would otherwise open it). False when there is no display.
bool openDisplay();

}  // namespace platform::linux_backend
