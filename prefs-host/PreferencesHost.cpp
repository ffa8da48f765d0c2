/*
 * Opens a preference pane bundle in three steps that must come in order: openPane loads its code
 * and creates the pane, loadMainView builds its interface and window, and show displays it. Each
 * of the first two returns false at the first failure and writes the reason through its error
 * pointer, which must not be null. The pane, its objects and the window are then held until the
 * destructor.
 */
#include "PreferencesHost.h"

#include <dlfcn.h>

#include <platform/ClassRegistry.h>
#include <platform/FileManager.h>
#include <platform/Paths.h>

PreferencesHost::PreferencesHost(platform::InterfaceLoader::PlatformFactory factory)
    : m_factory(std::move(factory))
{
}

PreferencesHost::~PreferencesHost()
{
    // The window holds the pane's views; the pane's code is never unloaded.
    m_window.reset();
    // Released while the pane still exists, since the pane is the owner of the interface they came
    // from.
    m_objects.clear();
    m_pane.reset();
}

// The bundle and the pane are stored only when every step has succeeded, so a failure leaves an
// earlier pane in place.
bool PreferencesHost::openPane(const std::string& bundlePath, std::string* error)
{
    const std::string contents = platform::Paths::stringByAppendingPathComponent(bundlePath, "Contents");
    const platform::FileManager& files = platform::FileManager::defaultManager();
    bool bundleIsFolder = false;
    // The two flags start with the value that fails the check: the bundle has to be a folder, and
    // Info.plist must not be one.
    bool infoIsFolder = true;
    if (!files.fileExistsAtPath(bundlePath, &bundleIsFolder) || !bundleIsFolder
        || !files.fileExistsAtPath(platform::Paths::stringByAppendingPathComponent(contents, "Info.plist"), &infoIsFolder)
        || infoIsFolder) {
        *error = "no pane bundle at " + bundlePath + " (it needs Contents/Info.plist)";
        return false;
    }
    auto bundle = std::make_shared<platform::Bundle>(bundlePath);
    const auto executable = bundle->infoDictionary().stringForKey("CFBundleExecutable");
    if (!executable || executable->empty()) {
        *error = "the pane bundle " + bundlePath + " names no CFBundleExecutable";
        return false;
    }
    // A bundle "/x/A.prefPane" whose executable is "A" gives "/x/A.prefPane/Contents/MacOS/A".
    const std::string libraryPath = platform::Paths::stringByAppendingPathComponent(contents, "MacOS/" + *executable);
    // The pane's classes register themselves while the library loads; it resolves the
    // platform against this program.
    void* library = ::dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    // With RTLD_NOW a missing function already shows up here, not at its first call while the pane
    // is in use.
    if (!library) {
        // Reading the message clears it, so it is fetched once and kept.
        const char* reason = ::dlerror();
        *error = "cannot load the pane's code " + libraryPath + ": " + (reason ? reason : "unknown reason");
        return false;
    }
    m_library = library;
    const auto principal = bundle->infoDictionary().stringForKey("NSPrincipalClass");
    if (!principal || principal->empty()) {
        *error = "the pane bundle " + bundlePath + " names no NSPrincipalClass";
        return false;
    }
    // Has to follow the loading of the library, as the class is not registered before that.
    const platform::ClassDescription* description = platform::ClassRegistry::shared().find(*principal);
    auto pane = description && description->create ? std::dynamic_pointer_cast<platform::PreferencePane>(description->create())
                                                   : nullptr;
    // Covers three cases: an unknown name, a class that cannot be created, and an object that is
    // not a preference pane.
    if (!pane) {
        *error = "the pane's principal class " + *principal + " is not a known preference pane class";
        return false;
    }
    // The pane gets its bundle before its interface is loaded.
    pane->setBundle(bundle);
    m_bundle = std::move(bundle);
    m_pane = std::move(pane);
    return true;
}

bool PreferencesHost::loadMainView(std::string* error)
{
    if (!m_pane) {
        *error = "no pane is open";
        return false;
    }
    const auto mainInterface = m_bundle->infoDictionary().stringForKey("NSMainNibFile");
    if (!mainInterface || mainInterface->empty()) {
        *error = "the pane bundle " + m_bundle->bundlePath() + " names no NSMainNibFile";
        return false;
    }
    const std::string path = m_bundle->pathForInterfaceDefinition(*mainInterface);
    platform::InterfaceLoader loader(m_factory);
    std::string reason;
    auto objects = loader.loadFile(path, m_pane, &reason);
    if (!objects) {
        *error = "cannot load the pane's interface definition " + path + ": " + reason;
        return false;
    }
    // Keeps the objects of the definition alive for as long as the host lives or until another
    // interface is loaded.
    m_objects = std::move(*objects);
    // Checked only now, because loading the definition is what is expected to give the pane its
    // view.
    if (!m_pane->mainView()) {
        *error = "the pane's interface definition " + path + " gives the pane no main view";
        return false;
    }
    platform::PlistDict properties;
    properties.emplace("title", platform::PropertyList(windowTitle()));
    // The platform's preference panes are 668 points wide.
    properties.emplace("width", platform::PropertyList(std::int64_t {668}));
    properties.emplace("height", platform::PropertyList(std::int64_t {300}));
    // The factory makes objects of many classes, so a null result and an object that is not a
    // window both end in the error below.
    m_window = std::dynamic_pointer_cast<platform::Window>(m_factory("NSWindow", properties));
    if (!m_window) {
        *error = "the platform made no window for the pane";
        return false;
    }
    m_window->setContentView(m_pane->mainView());
    return true;
}

void PreferencesHost::show()
{
    // A window exists only after loadMainView succeeded in making one, which needs a pane, so
    // m_pane needs no check of its own.
    if (!m_window)
        return;
    m_window->makeKeyAndOrderFront();
    m_pane->mainViewDidLoad();
}

std::string PreferencesHost::windowTitle() const
{
    // Also works before a pane is open; a missing or empty CFBundleName gives the default title.
    if (m_bundle) {
        if (auto name = m_bundle->infoDictionary().stringForKey("CFBundleName"); name && !name->empty())
            return *name;
    }
    return DefaultTitle;
}
