/*
 * Holds the one platform object of the process and routes the static entry points of the other
 * classes to it. install must run before any of them, since the() aborts when nothing is
 * installed. Ownership moves in through install and back out through uninstall.
 */
#include <platform/Platform.h>

#include <cstdio>
#include <cstdlib>

#include <platform/Alert.h>
#include <platform/Application.h>
#include <platform/Bundle.h>
#include <platform/Image.h>
#include <platform/InterfaceLoader.h>
#include <platform/Log.h>
#include <platform/RunningApplication.h>
#include <platform/UserDefaults.h>
#include <platform/Workspace.h>

namespace platform {

namespace {

// A local static is created on first use, so it does not depend on the initialization order of
// other globals. Returning a reference lets the callers replace the pointer itself.
std::unique_ptr<Platform>& installed()
{
    static std::unique_ptr<Platform> platform;
    return platform;
}

[[noreturn]] void refuse(const char* message)
{
    // Writes to stderr directly because log() itself needs an installed platform.
    std::fprintf(stderr, "platform: %s\n", message);
    std::abort();
}

}  // namespace

Platform::~Platform() = default;

void Platform::install(std::unique_ptr<Platform> platform)
{
    if (!platform)
        refuse("install() was given no platform");
    if (installed())
        refuse("install() called while a platform is already installed");
    installed() = std::move(platform);
}

std::unique_ptr<Platform> Platform::uninstall()
{
    // Moving the pointer out leaves the slot null, so install may be called again. Without a
    // platform the result is null.
    return std::move(installed());
}

Platform& Platform::the()
{
    if (!installed())
        refuse("no platform is installed; call Platform::install() first");
    return *installed();
}

bool Platform::isInstalled()
{
    return installed() != nullptr;
}

bool Platform::loadNibNamed(const std::string& name, const std::shared_ptr<Object>& owner)
{
    // Objects are first requested from this platform's makeInterfaceObject; when that returns
    // null, the loader falls back to the class registry.
    InterfaceLoader loader([this](const std::string& className, const PlistDict& properties) {
        return makeInterfaceObject(className, properties);
    });
    std::string error;
    auto objects = loader.loadFile(mainBundle().pathForInterfaceDefinition(name), owner, &error);
    if (!objects)
        return false;
    // Keeps shared ownership of the objects, which would otherwise end with the local result.
    // Nothing is added when the load fails.
    m_loadedInterfaceObjects.insert(m_loadedInterfaceObjects.end(), objects->begin(), objects->end());
    return true;
}

Application& Application::sharedApplication()
{
    return Platform::the().application();
}

Workspace& Workspace::sharedWorkspace()
{
    return Platform::the().workspace();
}

UserDefaults& UserDefaults::standardUserDefaults()
{
    return Platform::the().standardUserDefaults();
}

FileManager& FileManager::defaultManager()
{
    return Platform::the().fileManager();
}

void log(const std::string& message)
{
    Platform::the().log().write(message);
}

std::shared_ptr<Alert> Alert::create()
{
    return Platform::the().makeAlert();
}

std::shared_ptr<Image> Image::initWithContentsOfFile(const std::string& path)
{
    return Platform::the().makeImageWithContentsOfFile(path);
}

std::vector<std::shared_ptr<RunningApplication>> RunningApplication::runningApplicationsWithBundleIdentifier(
    const std::string& bundleIdentifier)
{
    return Platform::the().workspace().runningApplicationsWithBundleIdentifier(bundleIdentifier);
}

}  // namespace platform
