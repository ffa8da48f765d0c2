#include "QK6MacPrefPane.h"

#include <platform/Application.h>
#include <platform/Bundle.h>
#include <platform/ClassRegistry.h>
#include <platform/FileManager.h>
#include <platform/Image.h>
#include <platform/Log.h>
#include <platform/NotificationCenter.h>
#include <platform/Paths.h>
#include <platform/Platform.h>
#include <platform/UserDefaults.h>
#include <platform/Workspace.h>

#include "QuillarkHost.h"

namespace {

using platform::Object;

// Passes a connected object to a setter as type T. An object of another type becomes null and
// clears the outlet, which is why the button loops below test each pointer.
template<typename T>
void connect(Object& self, const std::shared_ptr<Object>& value,
    void (QK6MacPrefPane::*setter)(std::shared_ptr<T>))
{
    (static_cast<QK6MacPrefPane&>(self).*setter)(std::dynamic_pointer_cast<T>(value));
}

// Makes the pane, its outlets and its action reachable by name; the strings must match those in
// the interface definition.
const platform::ClassRegistry::Registrar registrar{{
    "QK6MacPrefPane",
    [] { return std::make_shared<QK6MacPrefPane>(); },
    {
        {"preferencesAuthView",
            [](Object& self, const std::shared_ptr<Object>& value) {
                // This setter takes a const reference, so it does not fit the by-value setter type
                // that connect expects.
                static_cast<QK6MacPrefPane&>(self).setPreferencesAuthView(
                    std::dynamic_pointer_cast<platform::AuthorizationView>(value));
            }},
        {"restoreUserPrefsButton",
            [](Object& self, const std::shared_ptr<Object>& value) {
                connect<platform::Button>(self, value, &QK6MacPrefPane::setRestoreUserPrefsButton);
            }},
        {"restoreDataButton",
            [](Object& self, const std::shared_ptr<Object>& value) {
                connect<platform::Button>(self, value, &QK6MacPrefPane::setRestoreDataButton);
            }},
        {"restoreFactoryButton",
            [](Object& self, const std::shared_ptr<Object>& value) {
                connect<platform::Button>(self, value, &QK6MacPrefPane::setRestoreFactoryButton);
            }},
        {"mainView",
            [](Object& self, const std::shared_ptr<Object>& value) {
                static_cast<QK6MacPrefPane&>(self).setMainView(std::dynamic_pointer_cast<platform::View>(value));
            }},
    },
    {
        {"onRemoveUserPrefs",
            [](Object& self, const std::shared_ptr<Object>& sender) {
                static_cast<QK6MacPrefPane&>(self).onRemoveUserPrefs(sender);
            }},
    },
}};

// Fills the one "%@" of a fixed text with value.
std::string fill(const char* format, const std::string& value)
{
    // Only the first "%@" is replaced, and one inside value stays as it is. A format without a
    // marker comes back unchanged.
    std::string text(format);
    if (auto at = text.find("%@"); at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

std::string describe(const std::optional<platform::Url>& url)
{
    return url ? url->description() : std::string(quillark::LogNoValue);
}

platform::NotificationCenter& workspaceCenter()
{
    return platform::Workspace::sharedWorkspace().notificationCenter();
}

}  // namespace

QK6MacPrefPane::~QK6MacPrefPane()
{
    // Removing the observer goes through the shared workspace, so it is skipped when no platform
    // is installed any more.
    if (m_observingTermination && platform::Platform::isInstalled())
        stopObservingTermination();
}

void QK6MacPrefPane::stopObservingTermination()
{
    workspaceCenter().removeObserver(*this);
    m_observingTermination = false;
}

void QK6MacPrefPane::mainViewDidLoad()
{
    // The outlet is weak, so each step locks it anew and is skipped once the view has gone. The
    // right and flags are set first, and the delegate before deauthorize, so that a resulting
    // callback can reach this pane and disable the buttons.
    if (auto view = _preferencesAuthView.load().lock())
        view->setString(quillark::AuthorizationRightName);
    if (auto view = _preferencesAuthView.load().lock())
        view->setFlags(platform::AuthorizationFlagInteractionAllowed | platform::AuthorizationFlagExtendRights);
    if (auto view = _preferencesAuthView.load().lock())
        view->setDelegate(std::static_pointer_cast<QK6MacPrefPane>(shared_from_this()));
    if (auto view = _preferencesAuthView.load().lock())
        view->deauthorize(view);
}

void QK6MacPrefPane::authorizationViewDidAuthorize(platform::AuthorizationView&)
{
    for (const auto& button : {_restoreUserPrefsButton, _restoreDataButton, _restoreFactoryButton}) {
        if (button)
            button->setEnabled(true);
    }
}

void QK6MacPrefPane::authorizationViewDidDeauthorize(platform::AuthorizationView&)
{
    for (const auto& button : {_restoreUserPrefsButton, _restoreDataButton, _restoreFactoryButton}) {
        if (button)
            button->setEnabled(false);
    }
}

void QK6MacPrefPane::onRemoveUserPrefs(const std::shared_ptr<platform::Object>& sender)
{
    auto button = std::dynamic_pointer_cast<platform::Button>(sender);
    if (!button)
        return;

    // The tag is kept because removeAppData may run much later, after the host has ended. The
    // factory option, tag 2, needs no list of names: it removes the whole folder.
    _restoreOption = static_cast<std::int32_t>(button->tag());
    if (_restoreOption == quillark::RestoreUserDataStores)
        _dbStoresToRemove = std::vector<std::string>(std::begin(quillark::UserDataStoreNames), std::end(quillark::UserDataStoreNames));
    else if (_restoreOption == quillark::RestorePreferenceStore)
        _dbStoresToRemove = std::vector<std::string>(std::begin(quillark::PreferenceStoreNames), std::end(quillark::PreferenceStoreNames));

    auto running = platform::RunningApplication::runningApplicationsWithBundleIdentifier(quillark::HostBundleIdentifier);
    // No URL is recorded on this path and relaunchApplication is not called, so a host that was
    // not running is not started.
    if (running.empty()) {
        removeAppData();
        return;
    }

    // Only the first running instance is kept. Its URL is taken now, while the process is alive,
    // since the relaunch needs it afterwards.
    _currentApplication = running.front();
    _currentApplicationURL = _currentApplication ? _currentApplication->bundleURL() : std::nullopt;

    // Registered before the sheet appears, so a host that quits by itself while the question is
    // open also leads to removal and relaunch. The null object sets no filter on the sender;
    // appTerminated does the filtering.
    workspaceCenter().addObserver(
        shared_from_this(),
        [](Object& observer, const platform::Notification& notification) {
            static_cast<QK6MacPrefPane&>(observer).appTerminated(notification);
        },
        platform::WorkspaceDidTerminateApplicationNotification, nullptr);
    m_observingTermination = true;

    auto alert = platform::Alert::create();
    if (!alert)
        return;
    // The order of the buttons matters: the second one added must be the one that answers with
    // CloseAndContinueReturnCode, 1001.
    alert->addButtonWithTitle(quillark::CancelButtonTitle);
    alert->addButtonWithTitle(quillark::CloseAndContinueButtonTitle);
    alert->setMessageText(quillark::SheetMessageText);
    alert->setInformativeText(quillark::SheetInformativeText);
    alert->setAlertStyle(platform::Alert::WarningAlertStyle);

    std::shared_ptr<platform::Image> icon;
    if (const auto& paneBundle = bundle()) {
        if (auto path = paneBundle->pathForImageResource(quillark::SheetIconResource))
            icon = platform::Image::initWithContentsOfFile(*path);
    }
    if (icon)
        alert->setIcon(icon);

    // A weak reference keeps the handler from extending the pane's life; if the pane has gone by
    // then, the handler does nothing.
    std::weak_ptr<Object> self = weak_from_this();
    alert->setDelegate(self);
    // Without a main window the platform shows the alert as a dialog of its own.
    alert->beginSheetModalForWindow(
        platform::Application::sharedApplication().mainWindow(), self,
        [self](platform::Alert& ended, std::int64_t returnCode, void* contextInfo) {
            if (auto pane = self.lock())
                static_cast<QK6MacPrefPane&>(*pane).alertDidEndReturnCodeContextInfo(ended, returnCode, contextInfo);
        },
        nullptr);
}

void QK6MacPrefPane::alertDidEndReturnCodeContextInfo(platform::Alert& alert, std::int64_t returnCode, void*)
{
    // Agreeing only asks the host to quit; the data is removed once its termination notice
    // arrives. Any other answer ends the registration, so a later quit of the host removes
    // nothing.
    if (returnCode == quillark::CloseAndContinueReturnCode) {
        platform::log(fill(quillark::LogAttemptingToTerminate, describe(_currentApplicationURL)));
        if (_currentApplication)
            _currentApplication->terminate();
    } else {
        stopObservingTermination();
    }
    platform::log(quillark::LogClosingAlertSheet);
    platform::Application::sharedApplication().endSheet(alert.window());
}

void QK6MacPrefPane::removeAppData()
{
    auto libraries = platform::Paths::searchPathForDirectoriesInDomains(
        platform::SearchPathDirectory::Library, platform::SearchPathDomainMask::User, true);
    // The user domain always has a Library folder; without one no file of the host's can be
    // found, but the factory state still drops the defaults domain.
    std::optional<std::string> folder;
    if (!libraries.empty()) {
        folder = platform::Paths::stringByAppendingPathComponent(
            libraries.front(), fill(quillark::PreferencesFolderFormat, quillark::HostFolderName));
    }

    platform::FileManager& fileManager = platform::FileManager::defaultManager();
    if (_restoreOption == quillark::RestoreFactoryState) {
        if (folder) {
            std::optional<platform::Error> error;
            fileManager.removeItemAtPath(*folder, &error);
            if (error)
                platform::log(fill(quillark::LogPreferencesError, error->description()));
        }
        platform::UserDefaults::standardUserDefaults().removePersistentDomainForName(quillark::HostBundleIdentifier);
        return;
    }

    if (!folder || !_dbStoresToRemove)
        return;
    // A subfolder the walk cannot read may hold stores that then stay: say so.
    auto walkError = [](const platform::Error& error) {
        platform::log(fill(quillark::LogErrorDetected, error.description()));
    };
    for (const std::string& name : *_dbStoresToRemove) {
        auto walk = fileManager.enumeratorAtPath(*folder, walkError);
        if (!walk) {
            // A folder that is not there holds nothing to remove; one that is there but
            // cannot be walked is worth a line.
            if (fileManager.fileExistsAtPath(*folder))
                platform::log(quillark::LogEnumeratorIsNull);
            continue;
        }
        while (auto entry = walk->nextObject()) {
            if (platform::Paths::lastPathComponent(*entry) != name)
                continue;
            // Resolved below the folder, never through a link someone put in the place of a
            // folder the walk has reported.
            std::optional<platform::Error> error;
            fileManager.removeItemAtPathBelowFolder(*entry, *folder, &error);
            if (error)
                platform::log(fill(quillark::LogErrorDetected, error->description()));
        }
    }
}

void QK6MacPrefPane::appTerminated(const platform::Notification& notification)
{
    auto ended = std::dynamic_pointer_cast<platform::RunningApplication>(
        notification.valueForKey(platform::WorkspaceApplicationKey));
    if (!ended)
        return;
    // Notices arrive for other applications too, so one without the host's identifier is ignored
    // and the registration stays in force.
    auto identifier = ended->bundleIdentifier();
    if (!identifier || *identifier != quillark::HostBundleIdentifier)
        return;

    // The registration ends first, so that a later quit of the relaunched host does not remove
    // data again. Removal comes before the relaunch, so the host does not start on the old files.
    stopObservingTermination();
    platform::log(quillark::LogHostTerminated);
    removeAppData();
    relaunchApplication();
}

void QK6MacPrefPane::relaunchApplication()
{
    // Without a recorded URL the data has still been removed, but nothing is launched.
    if (!_currentApplicationURL)
        return;
    platform::log(fill(quillark::LogApplicationUrl, _currentApplicationURL->description()));

    std::optional<platform::Error> error;
    platform::Workspace::sharedWorkspace().launchApplicationAtURL(
        *_currentApplicationURL, platform::WorkspaceLaunchAsync, nullptr, &error);
    if (error)
        platform::log(fill(quillark::LogLaunchError, error->description()));

    // Cleared even after a failed launch, so the next restore starts without the old host.
    _currentApplication.reset();
    _currentApplicationURL.reset();
}
