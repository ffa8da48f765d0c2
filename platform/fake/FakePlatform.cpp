/*
 * Supplies the fake counterparts of the platform's services and interface objects for tests. The
 * fakes built here, apart from plain views, text fields and images, receive the same journal, so
 * calls on different objects are recorded in one sequence. Windows, web views, authorization views
 * and alerts are also kept in lists in order of creation.
 */
#include "FakePlatform.h"

#include <platform/TextField.h>

#include "FakeButton.h"
#include "FakeImage.h"

namespace platform::fake {

namespace {

constexpr const char* FakeDomain = "com.example.fake";

}  // namespace

FakePlatform::FakePlatform()
    : m_application(m_journal)
    , m_workspace(m_journal)
    , m_userDefaults(m_journal, FakeDomain)
    , m_log(m_journal)
    , m_mainBundle(std::make_shared<Bundle>("/nonexistent/Fake.app", PropertyList(), "/nonexistent/Fake.app/Contents/Resources"))
{
}

FakePlatform::~FakePlatform() = default;

FakePlatform& FakePlatform::install()
{
    auto platform = std::make_unique<FakePlatform>();
    // The reference is taken before the move, which leaves the local pointer empty; ownership
    // passes to Platform.
    FakePlatform& installed = *platform;
    Platform::install(std::move(platform));
    return installed;
}

void FakePlatform::uninstall()
{
    Platform::uninstall();
}

// Maps a class name to its fake, and gives null for a name not listed here. Of the properties,
// only a button's integer "tag" and a text field's string "stringValue" are applied; a missing one
// or one of another type is ignored.
std::shared_ptr<Object> FakePlatform::makeInterfaceObject(const std::string& className, const PlistDict& properties)
{
    if (className == "NSWindow") {
        auto window = std::make_shared<FakeWindow>(m_journal);
        m_windows.push_back(window);
        return window;
    }
    if (className == "NSView")
        return std::make_shared<FakeView>();
    if (className == "WebView") {
        auto webView = std::make_shared<FakeWebView>(m_journal, m_scriptHandler);
        m_webViews.push_back(webView);
        return webView;
    }
    if (className == "NSButton") {
        auto button = std::make_shared<FakeButton>(m_journal);
        if (auto it = properties.find("tag"); it != properties.end() && it->second.integer())
            button->setTag(*it->second.integer());
        return button;
    }
    if (className == "NSTextField") {
        auto field = std::make_shared<TextField>();
        if (auto it = properties.find("stringValue"); it != properties.end() && it->second.string())
            field->setStringValue(*it->second.string());
        return field;
    }
    if (className == "SFAuthorizationView") {
        auto view = std::make_shared<FakeAuthorizationView>(m_journal);
        m_authorizationViews.push_back(view);
        return view;
    }
    return nullptr;
}

bool FakePlatform::loadNibNamed(const std::string& name, const std::shared_ptr<Object>& owner)
{
    m_journal.record("loadNibNamed " + name);
    // The qualified call runs the base class's loading instead of calling this override again. The
    // request is journaled beforehand, so whatever loading records follows it, and a failure adds
    // a second line.
    bool loaded = Platform::loadNibNamed(name, owner);
    if (!loaded)
        m_journal.record("loadNibNamed " + name + " failed");
    return loaded;
}

std::shared_ptr<Alert> FakePlatform::makeAlert()
{
    auto alert = std::make_shared<FakeAlert>(m_journal);
    // The list shares ownership, so the alert stays reachable even after the caller lets go of it.
    m_alerts.push_back(alert);
    return alert;
}

std::shared_ptr<Image> FakePlatform::makeImageWithContentsOfFile(const std::string& path)
{
    return FakeImage::load(path);
}

}  // namespace platform::fake
