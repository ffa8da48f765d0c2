#pragma once

// What the launcher relies on of the online service Corvella, in one place.
namespace corvel {

// Info dictionary key of the service's root URL template; "{0}" in it stands for the locale code.
inline constexpr const char* RootUrlInfoKey = "Corvella_RootUrl";
inline constexpr const char* LocalePlaceholder = "{0}";
// User default holding the locale code, and the code used when it holds no string.
inline constexpr const char* LocaleDefaultsKey = "local";
inline constexpr const char* DefaultLocale = "uk";

// Page names, appended to the root URL without a separator. The space is already escaped.
inline constexpr const char* ImportPageName = "Application%20Classes/AutoOpen/AutoOpen.aspx";
inline constexpr const char* StartPageName = "ThemedPlanner.aspx";
// The request that asks for the start page instead of a document.
inline constexpr const char* StartPageRequest = "123";

// The interface definition loaded for each document.
inline constexpr const char* WebViewInterfaceName = "FileLauncher";

// The import page's function that turns a document's text into a page text.
inline constexpr const char* InjectFunctionName = "SafariInjectData";

// The temporary page file, directly in the user's temporary folder, and the log line that
// names the folder.
inline constexpr const char* TemporaryPageFileName = "CorvelLaunchFile.htm";
inline constexpr const char* TemporaryDirectoryLogPrefix = "temporaryDirecctory ";

}  // namespace corvel
