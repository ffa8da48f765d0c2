/*
 * Checks that a button built from a property dictionary shows its title, carries its tag and sends
 * its action only while enabled. The tests click through GTK, and the action name "pressed"
 * reaches the recorder through the handler registered for its class. The recorder turns each
 * delivery into text, so the tests compare both the number of sends and the sender's tag.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <platform/ClassRegistry.h>

#include "linux/ButtonGtk.h"

using platform::linux_backend::ButtonGtk;

namespace {

// The target of the buttons under test: records the tag of each sender.
class ActionRecorder : public platform::Object {
public:
    // Matches the name given to the registrar below, under which the "pressed" handler is filed.
    std::string className() const override { return "ButtonGtkTestRecorder"; }
    void pressed(const std::shared_ptr<platform::Object>& sender)
    {
        auto button = std::dynamic_pointer_cast<platform::Button>(sender);
        // The cast gives null for a sender that is not a button, which is recorded as a text of
        // its own instead of being dereferenced.
        received.push_back(button ? "pressed by " + std::to_string(button->tag()) : "pressed by a non-button");
    }
    std::vector<std::string> received;
};

// A namespace-level object, so the class is registered before main starts running tests. The
// handler's static_cast holds because it is filed for ActionRecorder alone.
const platform::ClassRegistry::Registrar registrar {{
    "ButtonGtkTestRecorder",
    [] { return std::make_shared<ActionRecorder>(); },
    {},
    {{"pressed", [](platform::Object& self, const std::shared_ptr<platform::Object>& sender) {
        static_cast<ActionRecorder&>(self).pressed(sender);
    }}},
}};

}  // namespace

TEST(ButtonGtk, TakesTitleAndTagFromTheDefinition)
{
    platform::PlistDict properties {{"title", platform::PropertyList("Remove User Data")}, {"tag", platform::PropertyList(7)}};
    auto button = std::make_shared<ButtonGtk>(properties);
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(button->gtkWidget())), "Remove User Data");
    EXPECT_EQ(button->tag(), 7);
}

struct ClickCase {
    const char* name;
    bool enabled;
    std::vector<std::string> received;
};

class ButtonGtkClick : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ButtonGtkClick, SendsItsActionOnlyWhileEnabled)
{
    auto target = std::make_shared<ActionRecorder>();
    // Tag 2 differs from the 0 that a button without properties reports, so the expected text
    // proves that this tag was read.
    auto button = std::make_shared<ButtonGtk>(platform::PlistDict {{"tag", platform::PropertyList(2)}});
    button->setTarget(target);
    button->setAction("pressed");
    button->setEnabled(GetParam().enabled);

    EXPECT_EQ(gtk_widget_get_sensitive(button->gtkWidget()), GetParam().enabled);
    gtk_button_clicked(GTK_BUTTON(button->gtkWidget()));
    EXPECT_EQ(target->received, GetParam().received);
}

// The case name becomes the end of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(States, ButtonGtkClick,
    ::testing::Values(ClickCase {"enabled", true, {"pressed by 2"}}, ClickCase {"disabled", false, {}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ButtonGtk, ReenabledButtonSendsAgain)
{
    auto target = std::make_shared<ActionRecorder>();
    auto button = std::make_shared<ButtonGtk>(platform::PlistDict {});
    button->setTarget(target);
    button->setAction("pressed");
    button->setEnabled(false);
    gtk_button_clicked(GTK_BUTTON(button->gtkWidget()));
    button->setEnabled(true);
    gtk_button_clicked(GTK_BUTTON(button->gtkWidget()));
    // One entry for two clicks: the click made while disabled is dropped, not kept for later.
    EXPECT_EQ(target->received, (std::vector<std::string> {"pressed by 0"}));
    EXPECT_TRUE(gtk_widget_get_sensitive(button->gtkWidget()));
}
