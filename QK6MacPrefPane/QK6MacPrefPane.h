#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <platform/Alert.h>
#include <platform/AuthorizationView.h>
#include <platform/Button.h>
#include <platform/Notification.h>
#include <platform/PreferencePane.h>
#include <platform/RunningApplication.h>
#include <platform/Url.h>

// The Quillark restore pane: behind the authorization lock, removes the host's data stores,
// its preference store or its whole preferences folder and defaults domain, closing a running
// host first and launching it again afterwards. Everything runs on the main thread.
class QK6MacPrefPane : public platform::PreferencePane, public platform::AuthorizationViewDelegate {
public:
    QK6MacPrefPane() = default;
    // Ends a termination registration still in force, so the centre delivers nothing to a
    // pane that has gone; then the fields go in reverse order.
    ~QK6MacPrefPane() override;

    QK6MacPrefPane(const QK6MacPrefPane&) = delete;
    QK6MacPrefPane& operator=(const QK6MacPrefPane&) = delete;

    std::string className() const override { return "QK6MacPrefPane"; }

    void mainViewDidLoad() override;
    // The restore buttons' action; any sender that is not a button is ignored.
    void onRemoveUserPrefs(const std::shared_ptr<platform::Object>& sender);
    void alertDidEndReturnCodeContextInfo(platform::Alert& alert, std::int64_t returnCode, void* contextInfo);
    void removeAppData();
    void appTerminated(const platform::Notification& notification);
    void relaunchApplication();
    void authorizationViewDidAuthorize(platform::AuthorizationView& view) override;
    void authorizationViewDidDeauthorize(platform::AuthorizationView& view) override;

    // Accessors, for the interface definition's outlets; the pane's own operations use the
    // fields directly. Strong setters take the new value before letting go of the old one.
    std::shared_ptr<platform::RunningApplication> currentApplication() const { return _currentApplication; }
    void setCurrentApplication(std::shared_ptr<platform::RunningApplication> value) { _currentApplication = std::move(value); }
    std::optional<platform::Url> currentApplicationURL() const { return _currentApplicationURL; }
    void setCurrentApplicationURL(std::optional<platform::Url> value) { _currentApplicationURL = std::move(value); }
    std::optional<std::vector<std::string>> dbStoresToRemove() const { return _dbStoresToRemove; }
    void setDbStoresToRemove(std::optional<std::vector<std::string>> value) { _dbStoresToRemove = std::move(value); }
    // Empty once the view has gone.
    std::shared_ptr<platform::AuthorizationView> preferencesAuthView() const { return _preferencesAuthView.load().lock(); }
    void setPreferencesAuthView(const std::shared_ptr<platform::AuthorizationView>& value) { _preferencesAuthView.store(value); }
    std::int32_t restoreOption() const { return _restoreOption; }
    void setRestoreOption(std::int32_t value) { _restoreOption = value; }
    std::shared_ptr<platform::Button> restoreUserPrefsButton() const { return _restoreUserPrefsButton; }
    void setRestoreUserPrefsButton(std::shared_ptr<platform::Button> value) { _restoreUserPrefsButton = std::move(value); }
    std::shared_ptr<platform::Button> restoreDataButton() const { return _restoreDataButton; }
    void setRestoreDataButton(std::shared_ptr<platform::Button> value) { _restoreDataButton = std::move(value); }
    std::shared_ptr<platform::Button> restoreFactoryButton() const { return _restoreFactoryButton; }
    void setRestoreFactoryButton(std::shared_ptr<platform::Button> value) { _restoreFactoryButton = std::move(value); }

private:
    void stopObservingTermination();

    // Declaration order is the reverse of the order in which destruction lets go of them.
    std::shared_ptr<platform::RunningApplication> _currentApplication;
    std::optional<platform::Url> _currentApplicationURL;
    std::optional<std::vector<std::string>> _dbStoresToRemove;
    std::atomic<std::weak_ptr<platform::AuthorizationView>> _preferencesAuthView;
    std::int32_t _restoreOption = 0;
    std::shared_ptr<platform::Button> _restoreUserPrefsButton;
    std::shared_ptr<platform::Button> _restoreDataButton;
    std::shared_ptr<platform::Button> _restoreFactoryButton;

    // Whether a termination registration may be in force, so that destruction only talks to
    // the centre when there is something to end.
    bool m_observingTermination = false;
};
