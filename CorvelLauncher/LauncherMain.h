#pragma once

#include <optional>
#include <string>

#include <platform/UserDefaults.h>

// The locale code: the user default "local" when it holds a string (the empty one included),
// else "uk".
std::string CheckForLocale(platform::UserDefaults& userDefaults);

// The service root URL: the main bundle's Corvella_RootUrl with every "{0}" replaced by the
// locale code, in one pass over the stored text. Nothing when the key holds no string.
std::optional<std::string> ReadBaseUrl(platform::UserDefaults& userDefaults);

// The launcher's program entry on the installed platform: builds the service root URL, makes
// the application delegate and runs the event loop. 0 when the loop returns; 1 when the Info
// dictionary has no root URL.
int LauncherMain(int argc, char** argv);
