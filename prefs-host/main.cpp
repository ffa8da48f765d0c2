// PreferencesHost /path/to/X.prefPane: shows one preference pane in a window of its own and
// ends when that window is closed. Exits 1 with a line saying why when the pane cannot be shown.
#include <platform/Application.h>
#include <platform/Log.h>
#include <platform/Platform.h>

#include "PreferencesHost.h"
#include "linux/ApplicationGtk.h"
#include "linux/LinuxPlatform.h"

int main(int argc, char** argv)
{
    // The arguments reach the application too, but with no delegate set they open nothing.
    platform::linux_backend::installLinuxPlatform(argc, argv);
    // Each launch shows the pane it was given; a running host cannot take in another pane.
    static_cast<platform::linux_backend::ApplicationGtk&>(platform::Application::sharedApplication()).setNonUnique();
    if (argc != 2) {
        platform::log("PreferencesHost: usage: PreferencesHost /path/to/X.prefPane");
        return 1;
    }
    PreferencesHost host([](const std::string& className, const platform::PlistDict& properties) {
        return platform::Platform::the().makeInterfaceObject(className, properties);
    });
    std::string error;
    if (!host.openPane(argv[1], &error)) {
        platform::log("PreferencesHost: " + error);
        return 1;
    }
    if (!platform::linux_backend::openDisplay()) {
        platform::log("PreferencesHost: cannot open the display, so the pane cannot be shown");
        return 1;
    }
    if (!host.loadMainView(&error)) {
        platform::log("PreferencesHost: " + error);
        return 1;
    }
    host.show();
    platform::log("PreferencesHost: showing " + host.windowTitle() + " from " + host.bundle()->bundlePath());
    // Closing the window ends the program from inside the loop.
    platform::Application::sharedApplication().run();
    return 0;
}
