/*
 * Drives AlertGtk through real GTK widgets and checks the dialog it shows and the answers it
 * reports. The sheet tests build an alert, begin it with a callback that collects return codes,
 * then click a button, send a dialog response or end the sheet, and compare the codes. The style
 * and icon tests read the dialog's properties without beginning a sheet.
 */
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GtkTestSupport.h"
#include "linux/AlertGtk.h"
#include "linux/ApplicationGtk.h"
#include "linux/ImageGdk.h"
#include "linux/WindowGtk.h"

using platform::Alert;
using platform::linux_backend::AlertGtk;
using platform::linux_backend::ApplicationGtk;
using platform::linux_backend::ImageGdk;
using platform::linux_backend::WindowGtk;

namespace {

// The close-host sheet's shape: two buttons, the first a Cancel.
std::shared_ptr<AlertGtk> closeHostAlert()
{
    auto alert = std::make_shared<AlertGtk>();
    // The order of adding matters: the first button answers with 1000, the second with 1001.
    alert->addButtonWithTitle("Cancel");
    alert->addButtonWithTitle("Close & Continue");
    alert->setMessageText("Quillark is currently running. Do you want to close the application?");
    alert->setInformativeText("The application will restart after the Preferences have been restored");
    return alert;
}

// g_object_get hands out a copy of the string that the caller has to free. An unset property reads
// as empty text.
std::string stringProperty(GtkWidget* widget, const char* name)
{
    gchar* value = nullptr;
    g_object_get(widget, name, &value, nullptr);
    std::string text = value ? value : "";
    g_free(value);
    return text;
}

// The position means something only after GTK has laid the dialog out, so a caller drains the
// events first.
int xOf(GtkWidget* widget)
{
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    return allocation.x;
}

// Collects the codes an alert ends with, so a test sees both the value and how often the callback
// ran.
struct Ends {
    std::vector<std::int64_t> codes;
    Alert::EndCallback callback()
    {
        // Captures this, and the tests pass the same address as the context. An Ends object
        // therefore has to stay in place while its sheet may still answer.
        return [this](Alert&, std::int64_t code, void* context) {
            codes.push_back(code);
            EXPECT_EQ(context, this);
        };
    }
};

}  // namespace

TEST(AlertGtk, ShowsTextsAndButtonsRightToLeftWithTheFirstAsDefault)
{
    auto alert = closeHostAlert();
    Ends ends;
    alert->beginSheetModalForWindow(nullptr, {}, ends.callback(), &ends);
    // Gives the buttons their allocation, on which the comparison of positions below depends.
    drainEvents();

    GtkWidget* dialog = alert->dialog();
    EXPECT_EQ(stringProperty(dialog, "text"), "Quillark is currently running. Do you want to close the application?");
    EXPECT_EQ(stringProperty(dialog, "secondary-text"), "The application will restart after the Preferences have been restored");
    ASSERT_EQ(alert->buttons().size(), 2u);
    GtkWidget* cancel = alert->buttons()[0];
    GtkWidget* close = alert->buttons()[1];
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(cancel)), "Cancel");
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(close)), "Close & Continue");
    // The response ids equal the return codes, 1000 plus the button's index, which ties each
    // widget to its answer.
    EXPECT_EQ(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), 1000), cancel);
    EXPECT_EQ(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), 1001), close);
    // The first button stands rightmost, so Cancel has the larger x.
    EXPECT_GT(xOf(cancel), xOf(close));
    EXPECT_TRUE(gtk_widget_has_default(cancel));
    EXPECT_TRUE(ends.codes.empty());
}

struct StyleCase {
    Alert::Style style;
    GtkMessageType type;
};

GtkMessageType messageType(const AlertGtk& alert)
{
    GtkMessageType type;
    g_object_get(alert.dialog(), "message-type", &type, nullptr);
    return type;
}

// The pixbuf the dialog shows as its image, if any (a new reference).
GdkPixbuf* shownIcon(const AlertGtk& alert)
{
    GtkWidget* image = nullptr;
    // The property getter returns a new reference to the image, while gtk_image_get_pixbuf only
    // lends the pixbuf. The pixbuf is therefore referenced before the image is released, as that
    // release could free both.
    g_object_get(alert.dialog(), "image", &image, nullptr);
    GdkPixbuf* shown = image && GTK_IS_IMAGE(image) ? gtk_image_get_pixbuf(GTK_IMAGE(image)) : nullptr;
    if (shown)
        g_object_ref(shown);
    if (image)
        g_object_unref(image);
    return shown;
}

class AlertGtkStyle : public ::testing::TestWithParam<StyleCase> {};

// The style decides the message type, whether the icon comes before or after it.
TEST_P(AlertGtkStyle, MapsToTheMessageTypeAlsoWithAnIcon)
{
    auto icon = ImageGdk::load(PANE_BUNDLE_DIR "/Contents/Resources/Quillark.icns");
    ASSERT_TRUE(icon);
    // Three styles in three orders make nine alerts, a fresh one each time so that no earlier
    // setting carries over.
    for (const char* order : {"style alone", "icon after the style", "icon before the style"}) {
        SCOPED_TRACE(order);
        AlertGtk alert;
        const std::string which = order;
        if (which == "icon before the style")
            alert.setIcon(icon);
        alert.setAlertStyle(GetParam().style);
        if (which == "icon after the style")
            alert.setIcon(icon);
        EXPECT_EQ(messageType(alert), GetParam().type);
        GdkPixbuf* shown = shownIcon(alert);
        // Only the round without an icon may show none. The other two have to keep it whichever
        // setter came last.
        EXPECT_EQ(shown != nullptr, which != "style alone");
        if (shown)
            g_object_unref(shown);
    }
}

INSTANTIATE_TEST_SUITE_P(Styles, AlertGtkStyle,
    ::testing::Values(StyleCase {Alert::WarningAlertStyle, GTK_MESSAGE_WARNING},
        StyleCase {Alert::InformationalAlertStyle, GTK_MESSAGE_INFO}, StyleCase {Alert::CriticalAlertStyle, GTK_MESSAGE_ERROR}));

TEST(AlertGtk, ShowsTheIconGivenAndNoneWithout)
{
    AlertGtk alert;
    auto icon = ImageGdk::load(PANE_BUNDLE_DIR "/Contents/Resources/Quillark.icns");
    ASSERT_TRUE(icon);
    alert.setIcon(icon);
    GdkPixbuf* shown = shownIcon(alert);
    ASSERT_TRUE(shown);
    EXPECT_EQ(gdk_pixbuf_get_width(shown), 64);
    g_object_unref(shown);
    // Still the warning an alert is by default.
    EXPECT_EQ(messageType(alert), GTK_MESSAGE_WARNING);

    // Null takes the icon away again instead of leaving the previous one in place.
    alert.setIcon(nullptr);
    EXPECT_FALSE(shownIcon(alert));
}

// The counterpart of the next test: giving a window is what makes the dialog modal and transient,
// while null leaves both off.
TEST(AlertGtk, AsASheetIsModalAndTransientForTheWindow)
{
    auto window = std::make_shared<WindowGtk>(platform::PlistDict {}, nullptr);
    window->makeKeyAndOrderFront();
    auto alert = closeHostAlert();
    Ends ends;
    alert->beginSheetModalForWindow(window, {}, ends.callback(), &ends);
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(alert->dialog())), window->gtkWindow());
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(alert->dialog())));
    EXPECT_TRUE(gtk_widget_get_visible(alert->dialog()));
}

TEST(AlertGtk, WithoutAWindowStandsAlone)
{
    auto alert = closeHostAlert();
    Ends ends;
    alert->beginSheetModalForWindow(nullptr, {}, ends.callback(), &ends);
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(alert->dialog())), nullptr);
    EXPECT_FALSE(gtk_window_get_modal(GTK_WINDOW(alert->dialog())));
    EXPECT_TRUE(gtk_widget_get_visible(alert->dialog()));
}

TEST(AlertGtk, WithoutButtonsGetsAnOkButton)
{
    auto alert = std::make_shared<AlertGtk>();
    Ends ends;
    alert->beginSheetModalForWindow(nullptr, {}, ends.callback(), &ends);
    // Beginning the sheet supplies the button when none was added, and it answers with 1000 like
    // the first button of the other alerts.
    ASSERT_EQ(alert->buttons().size(), 1u);
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(alert->buttons()[0])), "OK");
    gtk_button_clicked(GTK_BUTTON(alert->buttons()[0]));
    EXPECT_EQ(ends.codes, (std::vector<std::int64_t> {1000}));
}

// One way to answer the two-button alert and the code expected for it. Closing the dialog counts
// as the first button, Cancel.
struct AnswerCase {
    const char* name;
    int button;  // index of the button clicked; -1 closes the dialog instead
    std::int64_t code;
};

class AlertGtkAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AlertGtkAnswer, EndsOnceWithTheCodeOfTheAnswer)
{
    // The alert lives only through the sheet, as the pane's does.
    std::weak_ptr<AlertGtk> weak;
    Ends ends;
    GtkWidget* dialog = nullptr;
    {
        auto alert = closeHostAlert();
        weak = alert;
        alert->beginSheetModalForWindow(nullptr, {}, ends.callback(), &ends);
        // A reference of the test's own keeps the widget usable for the responses and checks
        // below, when the alert itself may already be gone.
        dialog = GTK_WIDGET(g_object_ref(alert->dialog()));
        if (GetParam().button >= 0)
            gtk_button_clicked(GTK_BUTTON(alert->buttons()[static_cast<std::size_t>(GetParam().button)]));
    }
    // By now the test holds no strong pointer to the alert, so the sheet has to keep it alive
    // until this response arrives.
    if (GetParam().button < 0)
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
    // A second answer, as from a double click, changes nothing.
    gtk_dialog_response(GTK_DIALOG(dialog), 1001);

    // For the second button the click gives 1001 and the repeated response adds nothing, so the
    // list is just {1001}.
    EXPECT_EQ(ends.codes, (std::vector<std::int64_t> {GetParam().code}));
    EXPECT_FALSE(gtk_widget_get_visible(dialog));
    // Once the answer is delivered nothing may hold the alert any more, or each finished sheet
    // would leave one behind.
    EXPECT_TRUE(weak.expired());
    g_object_unref(dialog);
}

INSTANTIATE_TEST_SUITE_P(Answers, AlertGtkAnswer,
    ::testing::Values(AnswerCase {"first_button", 0, 1000}, AnswerCase {"second_button", 1, 1001},
        AnswerCase {"closed", -1, 1000}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

namespace {

// A global because the signal handler is a plain function without context. It outlives a test, so
// each test that uses it resets it before connecting.
bool destroyedFlag = false;
void onDestroyed(GtkWidget*, gpointer) { destroyedFlag = true; }

}  // namespace

TEST(AlertGtk, EndSheetFromTheEndCallbackClosesTheDialog)
{
    ApplicationGtk application("", 0, nullptr);
    auto alert = closeHostAlert();
    destroyedFlag = false;
    g_signal_connect(alert->dialog(), "destroy", G_CALLBACK(onDestroyed), nullptr);
    std::vector<std::int64_t> codes;
    alert->beginSheetModalForWindow(nullptr, {},
        [&](Alert& ended, std::int64_t code, void*) {
            codes.push_back(code);
            // Ends the sheet while its answer is still being delivered. The clicked button's 1001
            // has to remain the only code, with no stopped code after it.
            application.endSheet(ended.window());
        },
        nullptr);
    gtk_button_clicked(GTK_BUTTON(alert->buttons()[1]));
    EXPECT_EQ(codes, (std::vector<std::int64_t> {1001}));
    EXPECT_TRUE(destroyedFlag);
}

TEST(AlertGtk, EndSheetOfAnUnansweredSheetEndsItAsStopped)
{
    ApplicationGtk application("", 0, nullptr);
    auto alert = closeHostAlert();
    destroyedFlag = false;
    g_signal_connect(alert->dialog(), "destroy", G_CALLBACK(onDestroyed), nullptr);
    Ends ends;
    alert->beginSheetModalForWindow(nullptr, {}, ends.callback(), &ends);
    application.endSheet(alert->window());
    // The second call meets a sheet that has already ended and must not report another code.
    application.endSheet(alert->window());
    EXPECT_EQ(ends.codes, (std::vector<std::int64_t> {AlertGtk::StoppedReturn}));
    EXPECT_TRUE(destroyedFlag);
    EXPECT_FALSE(alert->isShown());
}
