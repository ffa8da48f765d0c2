/*
 * Checks that a TextFieldGtk built from a property list dictionary shows its "stringValue" in a
 * GTK label, and that a text set later replaces it there.
 */
#include <string>

#include <gtest/gtest.h>

#include "linux/TextFieldGtk.h"

using platform::linux_backend::TextFieldGtk;

TEST(TextFieldGtk, ShowsTheTextOfTheDefinitionAndWhatIsSetLater)
{
    TextFieldGtk field(platform::PlistDict {{"stringValue", platform::PropertyList("Deletes Quillark's preference store")}});
    EXPECT_EQ(field.stringValue(), "Deletes Quillark's preference store");
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(field.gtkWidget())), "Deletes Quillark's preference store");
    // A caption longer than the pane is wide wraps instead of widening the window.
    EXPECT_TRUE(gtk_label_get_line_wrap(GTK_LABEL(field.gtkWidget())));

    field.setStringValue("Deletes the whole preferences folder");
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(field.gtkWidget())), "Deletes the whole preferences folder");

    // A definition without "stringValue" is valid too and leaves the label with an empty text.
    TextFieldGtk empty(platform::PlistDict {});
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(empty.gtkWidget())), "");
}
