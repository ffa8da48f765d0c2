/*
 * Builds and takes down the world a pane test runs in, and supplies the helpers that act on it.
 * Setup redirects HOME to a temporary folder, installs the fake platform, creates the pane through
 * the class registry and loads its interface; teardown undoes this in an order that lets the pane
 * go while the fake still exists. The file helpers work on real files below that HOME, while the
 * journal is kept by the fake.
 */
#include "PaneFixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <platform/ClassRegistry.h>
#include <platform/InterfaceLoader.h>

namespace fs = std::filesystem;

void PaneFixture::SetUp()
{
    m_home.emplace();
    // Copied into a string, because the setenv call below may invalidate the pointer. An unset
    // HOME leaves the optional empty, which teardown turns back into unset.
    if (const char* saved = std::getenv("HOME"))
        m_savedHome = saved;
    ::setenv("HOME", home().c_str(), 1);

    m_fake = &platform::fake::FakePlatform::install();

    m_bundle = std::make_shared<platform::Bundle>(PANE_BUNDLE_DIR);
    auto principal = m_bundle->infoDictionary().stringForKey("NSPrincipalClass");
    ASSERT_TRUE(principal);
    const platform::ClassDescription* description = platform::ClassRegistry::shared().find(*principal);
    ASSERT_NE(description, nullptr);
    m_pane = std::dynamic_pointer_cast<QK6MacPrefPane>(description->create());
    ASSERT_TRUE(m_pane);
    m_pane->setBundle(m_bundle);

    auto mainInterface = m_bundle->infoDictionary().stringForKey("NSMainNibFile");
    ASSERT_TRUE(mainInterface);
    platform::InterfaceLoader loader([this](const std::string& className, const platform::PlistDict& properties) {
        return m_fake->makeInterfaceObject(className, properties);
    });
    std::string error;
    auto objects = loader.loadFile(m_bundle->pathForInterfaceDefinition(*mainInterface), m_pane, &error);
    ASSERT_TRUE(objects) << error;
    m_interfaceObjects = std::move(*objects);
    // Drops whatever loading wrote, so a test's journal starts empty.
    clearJournal();
}

void PaneFixture::TearDown()
{
    // The pane goes before the fake is uninstalled, because destroying a registered pane still
    // writes a removeObserver line to the fake's journal.
    m_interfaceObjects.clear();
    m_pane.reset();
    platform::fake::FakePlatform::uninstall();
    if (m_savedHome)
        ::setenv("HOME", m_savedHome->c_str(), 1);
    else
        ::unsetenv("HOME");
    m_home.reset();
}

void PaneFixture::writeFile(const std::string& relative, const std::string& contents) const
{
    // Must be a relative path: joining an absolute one would discard HOME.
    fs::path path = fs::path(home()) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << contents;
}

void PaneFixture::makeLink(const std::string& relative, const std::string& target) const
{
    fs::path path = fs::path(home()) / relative;
    fs::create_directories(path.parent_path());
    fs::create_symlink(target, path);
}

bool PaneFixture::exists(const std::string& relative) const
{
    // Looks at the link itself, so a symbolic link whose target is gone still counts as existing.
    return fs::symlink_status(fs::path(home()) / relative).type() != fs::file_type::not_found;
}

std::vector<std::string> PaneFixture::tree() const
{
    std::vector<std::string> entries;
    for (auto it = fs::recursive_directory_iterator(home()); it != fs::recursive_directory_iterator(); ++it) {
        std::string relative = it->path().lexically_relative(home()).string();
        // Tested first, because is_directory follows links and would list a link to a folder as
        // "dir/".
        if (it->is_symlink())
            entries.push_back(relative + " -> " + fs::read_symlink(it->path()).string());
        else if (it->is_directory())
            entries.push_back(relative + "/");
        else
            entries.push_back(relative);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::shared_ptr<platform::fake::FakeButton> PaneFixture::nibButton(std::int64_t tag) const
{
    for (const auto& object : m_interfaceObjects) {
        auto button = std::dynamic_pointer_cast<platform::fake::FakeButton>(object);
        if (button && button->tag() == tag)
            return button;
    }
    return nullptr;
}

void PaneFixture::press(std::int64_t tag)
{
    std::shared_ptr<platform::Button> button = nibButton(tag);
    // Tags outside the definition, such as 5 or -1, get a button made on the spot.
    if (!button) {
        button = std::make_shared<platform::fake::FakeButton>(m_fake->journal());
        button->setTag(tag);
    }
    m_pane->onRemoveUserPrefs(button);
}

platform::Url PaneFixture::hostURL()
{
    return platform::Url::fileURLWithPath("/Applications/Quillark.app");
}

std::shared_ptr<platform::fake::FakeRunningApplication> PaneFixture::startHost()
{
    return workspace().addRunningApplication("com.orvandel.Quillark", hostURL());
}

std::vector<std::string> withErrorsElided(std::vector<std::string> lines)
{
    for (std::string& line : lines) {
        for (const char* prefix : {"log Preferences Error: ", "log QK6PrefPane: Error detected: "}) {
            // The strict size test leaves a bare prefix unchanged, so an error with no description
            // still shows up as different from one that was elided.
            if (line.rfind(prefix, 0) == 0 && line.size() > std::string(prefix).size())
                line = std::string(prefix) + "<error>";
        }
    }
    return lines;
}
