#pragma once

#include <cstdint>

// What the pane relies on of the host application Quillark and of its own bundle, in one place.
namespace quillark {

// The host application: its bundle identifier, also the name of its user-defaults domain.
inline constexpr const char* HostBundleIdentifier = "com.orvandel.Quillark";
// The pane bundle itself.
inline constexpr const char* PaneBundleIdentifier = "com.orvandel.Quillark-Preferences";

// The right that guards the restore buttons.
inline constexpr const char* AuthorizationRightName = "com.orvandel.QKMac-PrefPane.Authorize";

// The host's preferences folder: the user's Library folder joined with this component,
// "%@" filled with the folder name.
inline constexpr const char* PreferencesFolderFormat = "/Preferences/%@/";
inline constexpr const char* HostFolderName = "Quillark";

// Restore actions, as the restore buttons' tags.
inline constexpr std::int32_t RestoreUserDataStores = 0;
inline constexpr std::int32_t RestorePreferenceStore = 1;
inline constexpr std::int32_t RestoreFactoryState = 2;

// File names removed below the preferences folder by the first two actions, in this order.
inline constexpr const char* UserDataStoreNames[] = {
    "PairwordDataStore.sqlite",
    "ActionwordDataStore.sqlite",
    "ClipcaseDataStore.sqlite",
    "DeedLog.txt",
    "UserGuess.txt",
    "SoundSpellUser.dat",
    "ovUserDictionary.txt",
    "userRespells.txt",
};
inline constexpr const char* PreferenceStoreNames[] = {
    "UserSettingsStore.sqlite",
};

// The close-host sheet.
inline constexpr const char* CancelButtonTitle = "Cancel";
inline constexpr const char* CloseAndContinueButtonTitle = "Close & Continue";
inline constexpr std::int64_t CloseAndContinueReturnCode = 1001;
inline constexpr const char* SheetMessageText = "Quillark is currently running. Do you want to close the application?";
inline constexpr const char* SheetInformativeText = "The application will restart after the Preferences have been restored";
inline constexpr const char* SheetIconResource = "Quillark.icns";

// The pane's main interface definition.
inline constexpr const char* MainInterfaceName = "QK6MacPrefPane";

// Log lines; "%@" stands for the value filled in.
inline constexpr const char* LogPreferencesError = "Preferences Error: %@";
inline constexpr const char* LogEnumeratorIsNull = "QK6PrefPane: Directory Enumerator is null";
inline constexpr const char* LogErrorDetected = "QK6PrefPane: Error detected: %@";
inline constexpr const char* LogAttemptingToTerminate = "QK6PrefPane: Attempting to terminate application with URL: \n %@";
inline constexpr const char* LogClosingAlertSheet = "QK6PrefPane: Closing Alert Sheet";
inline constexpr const char* LogHostTerminated = "QK6PrefPane: QK6Mac Terminated";
inline constexpr const char* LogApplicationUrl = "application url: %@";
inline constexpr const char* LogLaunchError = "QK6PrefPane: LaunchError: %@";
// What stands for an absent value in a log line.
inline constexpr const char* LogNoValue = "(null)";

}  // namespace quillark
