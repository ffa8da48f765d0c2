/*
 * Builds the service root URL from the Info dictionary and the user's locale, then runs the
 * application with a delegate that knows this URL. Without a root URL it logs the reason and
 * returns before any delegate exists.
 */
#include "LauncherMain.h"

#include <memory>

#include <platform/Application.h>
#include <platform/Bundle.h>
#include <platform/Log.h>

#include "AppDelegateSink.h"
#include "CorvellaService.h"

std::string CheckForLocale(platform::UserDefaults& userDefaults)
{
    if (auto locale = userDefaults.stringForKey(corvel::LocaleDefaultsKey))
        return *locale;
    return std::string(corvel::DefaultLocale);
}

std::optional<std::string> ReadBaseUrl(platform::UserDefaults& userDefaults)
{
    const platform::PropertyList& infoDictionary = platform::Bundle::mainBundle().infoDictionary();
    const std::string locale = CheckForLocale(userDefaults);
    auto stored = infoDictionary.stringForKey(corvel::RootUrlInfoKey);
    if (!stored)
        return std::nullopt;

    // One pass over the stored text, so a locale code holding "{0}" is not replaced again.
    const std::string placeholder = corvel::LocalePlaceholder;
    std::string result;
    std::size_t from = 0;
    // With "a{0}b{0}" and "uk", the first match at 1 appends "a" and "uk" and moves from to 4; the
    // second at 5 appends "b" and "uk" and moves it to 8, giving "aukbuk".
    for (std::size_t at = stored->find(placeholder); at != std::string::npos; at = stored->find(placeholder, from)) {
        result.append(*stored, from, at - from);
        result += locale;
        from = at + placeholder.size();
    }
    // Appends what follows the last placeholder, or the whole text if there was none.
    result.append(*stored, from, std::string::npos);
    return result;
}

int LauncherMain(int, char**)
{
    platform::UserDefaults& userDefaults = platform::UserDefaults::standardUserDefaults();
    std::optional<std::string> baseUrl = ReadBaseUrl(userDefaults);
    if (!baseUrl) {
        platform::log(std::string("CorvelLauncher: the Info dictionary of ") + platform::Bundle::mainBundle().bundlePath()
            + " has no string under " + corvel::RootUrlInfoKey + ", so the service cannot be reached; quitting");
        return 1;
    }
    auto delegate = std::make_shared<AppDelegateSink>(*baseUrl);
    platform::Application& application = platform::Application::sharedApplication();
    // The delegate must be in place before the loop delivers requests; the local pointer keeps it
    // alive while the loop runs.
    application.setDelegate(delegate);
    application.run();
    delegate.reset();
    return 0;
}
