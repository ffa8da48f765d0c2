/*
 * Runs the preferences host on pane bundles from disk: it opens a bundle, loads the main view
 * through the Linux backend's object factory and inspects the resulting GTK window and widgets.
 * One test uses the built pane as it is; others assemble a bundle from links to its files and an
 * Info.plist of their own. The failure cases leave out or misname one thing each and check at
 * which of the two steps the host gives up and how its message begins. loadMainView is called only
 * after openPane has succeeded.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake/FakePlatform.h"
#include "GtkTestSupport.h"
#include "PreferencesHost.h"
#include "TemporaryFolder.h"
#include "linux/AuthorizationViewGtk.h"
#include "linux/ButtonGtk.h"
#include "linux/LinuxPlatform.h"
#include "linux/WindowGtk.h"

using platform::linux_backend::AuthorizationViewGtk;
using platform::linux_backend::ButtonGtk;
using platform::linux_backend::LinuxPlatform;
using platform::linux_backend::WindowGtk;

namespace {

const std::string builtPane = PANE_BUNDLE_DIR;

// The host's path on the Linux backend's objects; the fake is installed only for its log,
// which the pane's views write to.
class PreferencesHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_fake = &platform::fake::FakePlatform::install();
        host = std::make_unique<PreferencesHost>([this](const std::string& className, const platform::PlistDict& properties) {
            return m_linux.makeInterfaceObject(className, properties);
        });
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order, which would end m_linux before host. Resetting
        // host here lets its objects go while both the backend and the fake's log still exist.
        host.reset();
        platform::fake::FakePlatform::uninstall();
    }

    // A bundle below the temporary folder with the built pane's files and the given Info.plist.
    std::string makeBundle(const std::string& name, const std::string& infoEntries)
    {
        const std::string bundle = folder / name;
        // Parents come before children, so each folder has a place to be made in.
        for (const char* level : {"", "/Contents", "/Contents/MacOS"})
            folder.makeFolder(name + level);
        // Code and resources are links to the built pane, so a test bundle differs from it only in
        // its Info.plist.
        folder.makeLink(builtPane + "/Contents/MacOS/QK6MacPrefPane.so", name + "/Contents/MacOS/QK6MacPrefPane.so");
        folder.makeLink(builtPane + "/Contents/Resources", name + "/Contents/Resources");
        // infoEntries goes into the dict unescaped and must therefore be well-formed key and value
        // elements.
        folder.writeFile(name + "/Contents/Info.plist",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + infoEntries + "</dict></plist>\n");
        return bundle;
    }

    // Picks the host's interface objects of type T and skips the others. The order of
    // interfaceObjects is kept, and the comparison of the restore buttons relies on it.
    template <typename T>
    std::vector<std::shared_ptr<T>> objectsOf() const
    {
        std::vector<std::shared_ptr<T>> found;
        for (const auto& object : host->interfaceObjects())
            if (auto typed = std::dynamic_pointer_cast<T>(object))
                found.push_back(typed);
        return found;
    }

    testsupport::TemporaryFolder folder;
    std::unique_ptr<PreferencesHost> host;

private:
    // A writable argument vector as main would receive it: one name, then the closing null. Both
    // arrays must be declared before m_linux, because members are initialized in order of
    // declaration and m_linux is given m_argv.
    char m_program[16] = "linux_ui_tests";
    char* m_argv[2] = {m_program, nullptr};
    LinuxPlatform m_linux {1, m_argv};
    platform::fake::FakePlatform* m_fake = nullptr;
};

}  // namespace

TEST_F(PreferencesHostTest, ShowsTheBuiltPaneLocked)
{
    std::string error;
    ASSERT_TRUE(host->openPane(builtPane, &error)) << error;
    ASSERT_TRUE(host->loadMainView(&error)) << error;
    host->show();
    // Handles the events that showing the window has queued before its state is read.
    drainEvents();

    ASSERT_TRUE(host->pane());
    EXPECT_EQ(host->pane()->className(), "QK6MacPrefPane");
    EXPECT_EQ(host->pane()->bundle()->bundlePath(), builtPane);
    auto window = std::dynamic_pointer_cast<WindowGtk>(host->window());
    ASSERT_TRUE(window);
    EXPECT_STREQ(gtk_window_get_title(window->gtkWindow()), "Quillark Preferences");
    EXPECT_TRUE(window->isOpen());
    // Compares pointers: the window must hold the pane's main view itself, not a copy.
    EXPECT_EQ(window->contentView(), host->pane()->mainView());

    // mainViewDidLoad locked the view, and the lock report disabled every restore button.
    auto views = objectsOf<AuthorizationViewGtk>();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0]->rightName(), "com.orvandel.QKMac-PrefPane.Authorize");
    EXPECT_FALSE(views[0]->isUnlocked());
    std::vector<std::string> buttons;
    // Each button becomes one line of label, tag and sensitivity, such as "Remove User Data tag 0
    // insensitive", so a mismatch shows the state of all buttons together.
    for (const auto& button : objectsOf<ButtonGtk>())
        buttons.push_back(std::string(gtk_button_get_label(GTK_BUTTON(button->gtkWidget()))) + " tag "
            + std::to_string(button->tag()) + (gtk_widget_get_sensitive(button->gtkWidget()) ? " sensitive" : " insensitive"));
    EXPECT_EQ(buttons, (std::vector<std::string> {"Remove User Data tag 0 insensitive", "Remove User Preferences tag 1 insensitive",
                           "Restore Factory Settings tag 2 insensitive"}));
}

TEST_F(PreferencesHostTest, TitlesTheWindowWithTheDefaultWhenTheBundleHasNoName)
{
    // The plist has the keys for opening and loading but none for a name. The title must then come
    // from the default, which reads the same as the built pane's title.
    const std::string bundle = makeBundle("Nameless.prefPane",
        "<key>CFBundleExecutable</key><string>QK6MacPrefPane.so</string>"
        "<key>NSPrincipalClass</key><string>QK6MacPrefPane</string>"
        "<key>NSMainNibFile</key><string>QK6MacPrefPane</string>");
    std::string error;
    ASSERT_TRUE(host->openPane(bundle, &error)) << error;
    ASSERT_TRUE(host->loadMainView(&error)) << error;
    auto window = std::dynamic_pointer_cast<WindowGtk>(host->window());
    ASSERT_TRUE(window);
    EXPECT_STREQ(gtk_window_get_title(window->gtkWindow()), "Quillark Preferences");
}

// errorStart holds only the beginning of the message, because what follows can contain a path in
// the temporary folder, which differs from run to run.
struct FailureCase {
    const char* name;
    const char* infoEntries;  // nullptr: no bundle at all
    bool failsToOpen;         // false: opens, then the definition fails
    const char* errorStart;
};

class PreferencesHostFailure : public PreferencesHostTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PreferencesHostFailure, SaysWhyAndShowsNothing)
{
    const FailureCase& c = GetParam();
    const std::string bundle = c.infoEntries ? makeBundle("Broken.prefPane", c.infoEntries) : folder / "Absent.prefPane";
    std::string error;
    const bool opened = host->openPane(bundle, &error);
    // A failed openPane ends the case with its own message. Otherwise error is handed on to
    // loadMainView, whose message is the one compared.
    if (opened) {
        EXPECT_FALSE(host->loadMainView(&error));
    }
    EXPECT_EQ(opened, !c.failsToOpen);
    // Searching backwards from position 0 can match only at the very start, so 0 means that the
    // message begins with errorStart. The full message is printed on failure.
    EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << error;
    EXPECT_FALSE(host->window());
}

// The cases follow the order of the work: find the bundle, read the executable's name, load the
// library, look up the class, load the definition. Each leaves the earlier steps intact so that
// the failure belongs to the step it names. Absent.so fails because makeBundle links only the real
// library, and only definition_missing gets past openPane.
INSTANTIATE_TEST_SUITE_P(Failures, PreferencesHostFailure,
    ::testing::Values(
        FailureCase {"missing_bundle", nullptr, true, "no pane bundle at "},
        FailureCase {"no_executable", "<key>NSPrincipalClass</key><string>QK6MacPrefPane</string>", true,
            "the pane bundle "},
        FailureCase {"library_missing",
            "<key>CFBundleExecutable</key><string>Absent.so</string><key>NSPrincipalClass</key><string>QK6MacPrefPane</string>",
            true, "cannot load the pane's code "},
        FailureCase {"unknown_principal_class",
            "<key>CFBundleExecutable</key><string>QK6MacPrefPane.so</string><key>NSPrincipalClass</key><string>NoSuchPane</string>",
            true, "the pane's principal class NoSuchPane is not"},
        FailureCase {"definition_missing",
            "<key>CFBundleExecutable</key><string>QK6MacPrefPane.so</string><key>NSPrincipalClass</key><string>QK6MacPrefPane</string>"
            "<key>NSMainNibFile</key><string>Absent</string>",
            false, "cannot load the pane's interface definition "}),
    [](const auto& testCase) { return std::string(testCase.param.name); });
