/*
 * Runs the launcher's start-up on a fake platform and compares the ordered journal of effects with
 * what is expected. One group gives ReadBaseUrl a template from the info dictionary and a locale
 * from the user defaults; the others run LauncherMain whole or put the delegate in place by hand.
 * Configuration and queued requests must be set before the call, because the address is built
 * first and the run loop then delivers what is queued.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "LauncherFixture.h"
#include "AppDelegateSink.h"
#include "LauncherMain.h"

using platform::PlistDict;
using platform::PropertyList;

namespace {

// An unset local and an empty one are different cases: the first falls back to "uk", the second
// fills the placeholder with nothing.
struct RootUrlCase {
    const char* name;
    std::optional<PropertyList> local;  // the user default "local"; none when unset
    const char* rootUrlTemplate;
    const char* expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RootUrlCase& c, std::ostream* out)
{
    *out << c.name;
}

// Only the exact text "{0}" counts as a placeholder: with "nl", "{{0}}" becomes "{nl}" while
// "{00}" stays. Inserted text is not scanned again, so the locale "a{0}b" keeps its braces.
const RootUrlCase rootUrlCases[] = {
    {"NoLocaleGivesUk", std::nullopt, "https://c.test/{0}/", "https://c.test/uk/"},
    {"NumericLocaleGivesItsStringValue", PropertyList(7), "https://c.test/{0}/", "https://c.test/7/"},
    {"LocaleOfAnotherKindGivesUk", PropertyList(platform::PlistArray{PropertyList("fr")}), "https://c.test/{0}/", "https://c.test/uk/"},
    {"EmptyLocaleRemovesPlaceholder", PropertyList(""), "https://c.test/{0}/", "https://c.test//"},
    {"LocaleKeptVerbatim", PropertyList("EN gb/Å"), "https://c.test/{0}/", "https://c.test/EN gb/Å/"},
    {"NoPlaceholder", PropertyList("fr"), "https://c.test/app/", "https://c.test/app/"},
    {"SeveralAndAdjacent", PropertyList("de"), "https://{0}.c.test/{0}{0}/x{0}/", "https://de.c.test/dede/xde/"},
    {"LocaleHoldingPlaceholderNotReplacedAgain", PropertyList("a{0}b"), "https://c.test/{0}/", "https://c.test/a{0}b/"},
    {"OtherBraceTextsKept", PropertyList("nl"), "https://c.test/{1}/{0/0}/{ 0}/{00}/{{0}}/", "https://c.test/{1}/{0/0}/{ 0}/{00}/{nl}/"},
};

class RootUrlTest : public LauncherFixture, public ::testing::WithParamInterface<RootUrlCase> {};

TEST_P(RootUrlTest, FillsEveryPlaceholderWithTheLocaleCode)
{
    const RootUrlCase& c = GetParam();
    setInfoDictionary(PlistDict{{"Corvella_RootUrl", PropertyList(c.rootUrlTemplate)}});
    if (c.local)
        fake->fakeUserDefaults().setObjectForKey(*c.local, "local");

    // Comparing optionals makes a missing address a plain mismatch instead of a dereference of
    // nothing.
    EXPECT_EQ(ReadBaseUrl(fake->standardUserDefaults()), std::optional<std::string>(c.expected));
    // Building the address reads configuration only: nothing is opened, logged or stored.
    EXPECT_TRUE(journal().empty());
}

INSTANTIATE_TEST_SUITE_P(Templates, RootUrlTest, ::testing::ValuesIn(rootUrlCases),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(LauncherFixture, MissingOrNonStringRootUrlLogsTheKeyAndQuitsWithAnError)
{
    // First no value, then a number. Unlike the locale, where 7 is taken as "7", a number is not
    // accepted as the root address.
    for (const std::optional<PropertyList>& stored : {std::optional<PropertyList>(), std::optional<PropertyList>(PropertyList(3))}) {
        PlistDict info;
        if (stored)
            info["Corvella_RootUrl"] = *stored;
        setInfoDictionary(info);
        // Without this the second round would also count the first round's log line.
        fake->journal().clear();
        // If the launcher entered its loop without an address, this request would leave further
        // journal entries and break the size check.
        fake->fakeApplication().queueOpenFile("123");

        EXPECT_EQ(LauncherMain(0, nullptr), 1);
        ASSERT_EQ(journal().size(), 1u);
        EXPECT_EQ(journal()[0].rfind("log CorvelLauncher: ", 0), 0u) << journal()[0];
        EXPECT_NE(journal()[0].find("Corvella_RootUrl"), std::string::npos) << journal()[0];
    }
}

TEST_F(LauncherFixture, MainInstallsTheDelegateBeforeTheLoopAndReturnsZeroWhenItEnds)
{
    fake->fakeUserDefaults().setObjectForKey(PropertyList("se"), "local");
    fake->fakeApplication().queueOpenFile("123");

    EXPECT_EQ(LauncherMain(0, nullptr), 0);

    // The delegate asks for termination while it is still handling the request, so its answer "NO"
    // is recorded last.
    EXPECT_EQ(journal(), (std::vector<std::string>{
                             "run",
                             "openURL https://corvella.test/se/ThemedPlanner.aspx",
                             "terminate AppDelegateSink",
                             "applicationOpenFile 123 -> NO",
                         }));
    // main held the only owning reference to the delegate and let it go.
    EXPECT_EQ(fake->application().delegate(), nullptr);
}

TEST_F(LauncherFixture, StartedWithoutARequestShowsNothing)
{
    // Since no open-file request is queued, "123" could reach the launcher only through argv, and
    // using it would add entries after "run".
    char arg0[] = "CorvelLauncher", arg1[] = "123";
    char* argv[] = {arg0, arg1, nullptr};

    EXPECT_EQ(LauncherMain(2, argv), 0);

    // The command-line arguments are the platform's business, not the launcher's.
    EXPECT_EQ(journal(), std::vector<std::string>{"run"});
    EXPECT_TRUE(fake->windows().empty());
}

TEST_F(LauncherFixture, TheRootUrlIsReadOnceAtStartUp)
{
    fake->fakeApplication().queueOpenFile("123");
    // A request made later in the run still uses the address built at start-up.
    auto delegate = std::make_shared<AppDelegateSink>(*ReadBaseUrl(fake->standardUserDefaults()));
    fake->fakeUserDefaults().setObjectForKey(PropertyList("changed"), "local");
    setInfoDictionary(PlistDict{{"Corvella_RootUrl", PropertyList("https://elsewhere.test/{0}/")}});
    fake->application().setDelegate(delegate);
    fake->application().run();

    EXPECT_EQ(journal()[1], "openURL https://corvella.test/uk/ThemedPlanner.aspx");
}

}  // namespace
