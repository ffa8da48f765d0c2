#pragma once

#include <memory>
#include <string>
#include <vector>

#include <platform/Bundle.h>
#include <platform/Platform.h>

#include "FakeAlert.h"
#include "FakeApplication.h"
#include "FakeAuthorizationView.h"
#include "FakeLog.h"
#include "FakeUserDefaults.h"
#include "FakeWebView.h"
#include "FakeWindow.h"
#include "FakeWorkspace.h"
#include "Journal.h"

namespace platform::fake {

// The recording backend for unit tests. Files stay real; everything else is in memory and
// journaled in one ordered list.
class FakePlatform : public Platform {
public:
    FakePlatform();
    ~FakePlatform() override;

    // Installs a fresh fake for the process and returns it; uninstall() takes it out again.
    static FakePlatform& install();
    static void uninstall();

    Application& application() override { return m_application; }
    Workspace& workspace() override { return m_workspace; }
    UserDefaults& standardUserDefaults() override { return m_userDefaults; }
    Bundle& mainBundle() override { return *m_mainBundle; }
    Log& log() override { return m_log; }
    std::string temporaryDirectory() override { return m_temporaryDirectory; }
    std::shared_ptr<Object> makeInterfaceObject(const std::string& className, const PlistDict& properties) override;
    // Journals "loadNibNamed <name>", and "loadNibNamed <name> failed" when it did not load.
    bool loadNibNamed(const std::string& name, const std::shared_ptr<Object>& owner) override;
    // Every alert made is kept for the test (alerts()).
    std::shared_ptr<Alert> makeAlert() override;
    // A FakeImage for a PNG or icns file, else empty.
    std::shared_ptr<Image> makeImageWithContentsOfFile(const std::string& path) override;

    Journal& journal() { return m_journal; }
    const std::vector<std::string>& lines() const { return m_journal.lines(); }
    FakeApplication& fakeApplication() { return m_application; }
    FakeWorkspace& fakeWorkspace() { return m_workspace; }
    FakeUserDefaults& fakeUserDefaults() { return m_userDefaults; }
    FakeLog& fakeLog() { return m_log; }

    void setMainBundle(std::shared_ptr<Bundle> bundle) { m_mainBundle = std::move(bundle); }
    void setTemporaryDirectory(std::string path) { m_temporaryDirectory = std::move(path); }
    // How page functions answer; no value when unset.
    void setScriptHandler(ScriptHandler handler) { m_scriptHandler = std::move(handler); }

    // Every web view and window made so far, in order of making.
    const std::vector<std::shared_ptr<FakeWebView>>& webViews() const { return m_webViews; }
    const std::vector<std::shared_ptr<FakeWindow>>& windows() const { return m_windows; }
    // Every alert and authorization view made so far, in order of making.
    const std::vector<std::shared_ptr<FakeAlert>>& alerts() const { return m_alerts; }
    const std::vector<std::shared_ptr<FakeAuthorizationView>>& authorizationViews() const { return m_authorizationViews; }

private:
    Journal m_journal;
    FakeApplication m_application;
    FakeWorkspace m_workspace;
    FakeUserDefaults m_userDefaults;
    FakeLog m_log;
    std::shared_ptr<Bundle> m_mainBundle;
    std::string m_temporaryDirectory = "/tmp/";
    ScriptHandler m_scriptHandler;
    std::vector<std::shared_ptr<FakeWebView>> m_webViews;
    std::vector<std::shared_ptr<FakeWindow>> m_windows;
    std::vector<std::shared_ptr<FakeAlert>> m_alerts;
    std::vector<std::shared_ptr<FakeAuthorizationView>> m_authorizationViews;
};

}  // namespace platform::fake
