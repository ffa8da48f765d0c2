#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <platform/Workspace.h>

#include "FakeNotificationCenter.h"
#include "FakeRunningApplication.h"
#include "Journal.h"

namespace platform::fake {

// Journals "openURL <url>" and "openFile <path>"; answers what the test set. Keeps the
// running applications that the test set up and its own notification centre.
class FakeWorkspace : public Workspace {
public:
    explicit FakeWorkspace(Journal& journal) : m_journal(journal), m_notificationCenter(journal) {}

    bool openURL(const Url& url) override;
    bool openFile(const std::string& path) override;
    NotificationCenter& notificationCenter() override { return m_notificationCenter; }
    // Journals "runningApplicationsWithBundleIdentifier <identifier> -> <count>".
    std::vector<std::shared_ptr<RunningApplication>> runningApplicationsWithBundleIdentifier(
        const std::string& bundleIdentifier) override;
    // Journals "launchApplicationAtURL <url> options 0x<hex> configuration <(none)|<n> keys>",
    // with " -> failed" when a launch error is set. A launch that succeeds starts a new running
    // application, with the bundle identifier given for that URL by setBundleIdentifierForURL.
    std::shared_ptr<RunningApplication> launchApplicationAtURL(
        const Url& url, std::uint32_t options, const PlistDict* configuration, std::optional<Error>* error) override;

    void setOpenSucceeds(bool succeeds) { m_openSucceeds = succeeds; }

    FakeNotificationCenter& fakeNotificationCenter() { return m_notificationCenter; }

    // Starts an application; the newest comes last in the lists the workspace gives.
    std::shared_ptr<FakeRunningApplication> addRunningApplication(
        std::optional<std::string> bundleIdentifier, std::optional<Url> bundleURL);
    // Ends a running application: journals "applicationTerminated <label>" and posts the
    // termination notification with it under the application key, at once.
    void endApplication(const std::shared_ptr<FakeRunningApplication>& application);
    // Posts any notification through the workspace's centre, journaling
    // "post <name>"; for malformed termination notifications.
    void postNotification(const Notification& notification);

    const std::vector<std::shared_ptr<FakeRunningApplication>>& runningApplications() const { return m_running; }
    // Every further launch fails with this error (none: launches succeed).
    void setLaunchError(std::optional<Error> error) { m_launchError = std::move(error); }
    void setBundleIdentifierForURL(const Url& url, std::string bundleIdentifier);
    // Called at every launch before anything else happens, so that a test can take note of
    // the world as the launched application would find it (the files on disk, say).
    void setLaunchObserver(std::function<void(const Url&)> observer) { m_launchObserver = std::move(observer); }

private:
    Journal& m_journal;
    bool m_openSucceeds = true;
    FakeNotificationCenter m_notificationCenter;
    std::vector<std::shared_ptr<FakeRunningApplication>> m_running;
    int m_nextPid = 1;
    std::optional<Error> m_launchError;
    std::map<std::string, std::string> m_bundleIdentifiers;  // bundle URL -> identifier
    std::function<void(const Url&)> m_launchObserver;
};

}  // namespace platform::fake
