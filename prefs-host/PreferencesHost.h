#pragma once

#include <memory>
#include <string>
#include <vector>

#include <platform/Bundle.h>
#include <platform/InterfaceLoader.h>
#include <platform/Object.h>
#include <platform/PreferencePane.h>
#include <platform/Window.h>

// Loads one preference pane bundle and shows it, as the platform's preferences application
// does: the bundle's code, its principal class, its main interface definition with the pane
// as owner, and the pane's main view in a window of its own.
class PreferencesHost {
public:
    // The title of the window when the pane's bundle gives no name.
    static constexpr const char* DefaultTitle = "Quillark Preferences";

    // factory makes the platform objects of the interface definition and the window.
    explicit PreferencesHost(platform::InterfaceLoader::PlatformFactory factory);
    ~PreferencesHost();
    PreferencesHost(const PreferencesHost&) = delete;
    PreferencesHost& operator=(const PreferencesHost&) = delete;

    // Reads the bundle's Info.plist, loads its code and makes its principal class. False,
    // with the reason in *error, when any of them fails. The code stays loaded for good: its
    // classes stay registered.
    bool openPane(const std::string& bundlePath, std::string* error);
    // Loads the pane's main interface definition with the pane as owner and puts its main
    // view into a new window titled after the pane. Needs the display.
    bool loadMainView(std::string* error);
    // Shows the window, then tells the pane that its main view is loaded.
    void show();

    const std::shared_ptr<platform::Bundle>& bundle() const { return m_bundle; }
    const std::shared_ptr<platform::PreferencePane>& pane() const { return m_pane; }
    const std::shared_ptr<platform::Window>& window() const { return m_window; }
    const std::vector<std::shared_ptr<platform::Object>>& interfaceObjects() const { return m_objects; }
    std::string windowTitle() const;

private:
    platform::InterfaceLoader::PlatformFactory m_factory;
    std::shared_ptr<platform::Bundle> m_bundle;
    void* m_library = nullptr;
    std::shared_ptr<platform::PreferencePane> m_pane;
    std::vector<std::shared_ptr<platform::Object>> m_objects;
    std::shared_ptr<platform::Window> m_window;
};
