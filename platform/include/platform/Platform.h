#pragma once

#include <memory>
#include <string>
#include <vector>

#include <platform/FileManager.h>
#include <platform/Object.h>
#include <platform/PropertyList.h>

namespace platform {

class Alert;
class Application;
class Bundle;
class Image;
class Log;
class UserDefaults;
class Workspace;

// The installed backend: the process-wide services and the factories for platform objects.
// A program's main installs the Linux backend once; a test fixture installs a fresh fake.
class Platform {
public:
    virtual ~Platform();

    // Installs the platform for the whole process. Installing while one is installed aborts.
    static void install(std::unique_ptr<Platform> platform);
    // Takes the installed platform back out (test fixtures); empty when none was installed.
    static std::unique_ptr<Platform> uninstall();
    // The installed platform; aborts with a clear message when none is installed.
    static Platform& the();
    static bool isInstalled();

    virtual Application& application() = 0;
    virtual Workspace& workspace() = 0;
    virtual UserDefaults& standardUserDefaults() = 0;
    virtual Bundle& mainBundle() = 0;
    virtual Log& log() = 0;
    virtual FileManager& fileManager() { return m_fileManager; }

    // The current user's temporary folder, ending with "/".
    virtual std::string temporaryDirectory() = 0;

    // A platform object of an interface definition ("NSWindow", "NSView", "WebView",
    // "NSButton", "SFAuthorizationView"), or empty when className is no platform class.
    virtual std::shared_ptr<Object> makeInterfaceObject(const std::string& className, const PlistDict& properties) = 0;

    // Loads the main bundle's interface definition of that name with owner; the objects made
    // stay alive as long as the platform. False when it could not be loaded.
    virtual bool loadNibNamed(const std::string& name, const std::shared_ptr<Object>& owner);

    virtual std::shared_ptr<Alert> makeAlert() = 0;
    // An image read from the file, or empty when the file is missing or not an image.
    virtual std::shared_ptr<Image> makeImageWithContentsOfFile(const std::string& path) = 0;

protected:
    // Keeps loaded interface objects alive, as top-level objects of a loaded definition are.
    std::vector<std::shared_ptr<Object>> m_loadedInterfaceObjects;

private:
    FileManager m_fileManager;
};

}  // namespace platform
