#include "FakeWorkspace.h"

#include <algorithm>
#include <cstdio>

namespace platform::fake {

bool FakeWorkspace::openURL(const Url& url)
{
    m_journal.record("openURL " + url.absoluteString());
    return m_openSucceeds;
}

bool FakeWorkspace::openFile(const std::string& path)
{
    m_journal.record("openFile " + path);
    return m_openSucceeds;
}

std::vector<std::shared_ptr<RunningApplication>> FakeWorkspace::runningApplicationsWithBundleIdentifier(
    const std::string& bundleIdentifier)
{
    // A separate list, so later launches or endings don't change a result already handed out; no
    // match gives an empty one, journaled as "-> 0".
    std::vector<std::shared_ptr<RunningApplication>> found;
    for (const auto& application : m_running) {
        if (application->bundleIdentifier() == bundleIdentifier)
            found.push_back(application);
    }
    m_journal.record("runningApplicationsWithBundleIdentifier " + bundleIdentifier + " -> " + std::to_string(found.size()));
    return found;
}

std::shared_ptr<RunningApplication> FakeWorkspace::launchApplicationAtURL(
    const Url& url, std::uint32_t options, const PlistDict* configuration, std::optional<Error>* error)
{
    if (m_launchObserver)
        m_launchObserver(url);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", options);
    std::string line = "launchApplicationAtURL " + url.absoluteString() + " options " + hex + " configuration "
        + (configuration ? std::to_string(configuration->size()) + " keys" : std::string("(none)"));
    if (m_launchError) {
        m_journal.record(line + " -> failed");
        if (error)
            *error = m_launchError;
        return nullptr;
    }
    m_journal.record(line);
    auto known = m_bundleIdentifiers.find(url.absoluteString());
    auto identifier = known == m_bundleIdentifiers.end() ? std::nullopt : std::optional<std::string>(known->second);
    auto launched = std::make_shared<FakeRunningApplication>(m_journal, identifier, url, m_nextPid++);
    m_running.push_back(launched);
    return launched;
}

std::shared_ptr<FakeRunningApplication> FakeWorkspace::addRunningApplication(
    std::optional<std::string> bundleIdentifier, std::optional<Url> bundleURL)
{
    auto application = std::make_shared<FakeRunningApplication>(m_journal, std::move(bundleIdentifier), std::move(bundleURL), m_nextPid++);
    m_running.push_back(application);
    return application;
}

void FakeWorkspace::endApplication(const std::shared_ptr<FakeRunningApplication>& application)
{
    // Removed before the post, so an observer that queries the workspace during delivery no longer
    // finds the application.
    std::erase(m_running, application);
    m_journal.record("applicationTerminated " + application->label());
    Notification notification;
    notification.name = WorkspaceDidTerminateApplicationNotification;
    notification.userInfo = Notification::UserInfo{{WorkspaceApplicationKey, application}};
    m_notificationCenter.postNotification(notification);
}

void FakeWorkspace::postNotification(const Notification& notification)
{
    // Recorded first, so this line precedes whatever observers journal in response.
    m_journal.record("post " + notification.name);
    m_notificationCenter.postNotification(notification);
}

void FakeWorkspace::setBundleIdentifierForURL(const Url& url, std::string bundleIdentifier)
{
    m_bundleIdentifiers[url.absoluteString()] = std::move(bundleIdentifier);
}

}  // namespace platform::fake
