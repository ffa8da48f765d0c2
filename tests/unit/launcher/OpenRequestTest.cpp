/*
 * Drives AppDelegateSink::applicationOpenFile on the fake platform and checks three things: the
 * returned flag, the journal of platform calls, and the file name and page address that
 * FileLauncher holds at class level. A path that exists is a document: both values are stored,
 * then the FileLauncher definition is loaded, and its web view requests the import page. The exact
 * path "123", when no such file exists, opens the start page in the browser and quits; other paths
 * just quit. Since the two values belong to the class and not to an instance, they must be set
 * before the definition loads, and a later request overwrites them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include <platform/ClassRegistry.h>

#include "AppDelegateSink.h"
#include "LauncherFixture.h"

namespace {

// The space is already escaped here, so escaping the address a second time would give %2520 and
// break the comparisons below.
const std::string ImportPage = std::string(TestRootUrl) + "Application%20Classes/AutoOpen/AutoOpen.aspx";

enum class Kind { Document, StartPage, Neither };

struct RequestCase {
    const char* name;
    const char* path;  // "@" stands for the fixture folder; relative paths are against it
    const char* createFile;  // made in the fixture folder before the request, when set
    Kind kind;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RequestCase& c, std::ostream* out)
{
    *out << c.name;
}

// Existence is decided before the special name: "123" is a document when a file of that name
// exists and the start page otherwise. "0123", "123 " and "/123" show that the name is compared as
// exact text, neither parsed as a number nor trimmed nor reduced to its last path component.
const RequestCase requestCases[] = {
    {"ExistingFile", "@/letter.corvella", "letter.corvella", Kind::Document},
    {"ExistingFolder", "@", nullptr, Kind::Document},
    {"StartPageWhenNothingIsNamed123", "123", nullptr, Kind::StartPage},
    {"A123FileMakesItADocument", "123", "123", Kind::Document},
    {"LeadingZero", "0123", nullptr, Kind::Neither},
    {"TrailingBlank", "123 ", nullptr, Kind::Neither},
    {"LeadingSlash", "/123", nullptr, Kind::Neither},
    {"EmptyPath", "", nullptr, Kind::Neither},
    {"MissingDocument", "@/gone.corvella", nullptr, Kind::Neither},
};

// LauncherFixture already brings the gtest base class, so only the parameter interface is added;
// TestWithParam would add a second Test base.
class OpenRequestTest : public LauncherFixture, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(OpenRequestTest, SortsTheRequestAndActsOnIt)
{
    const RequestCase& c = GetParam();
    // The file has to be there before the request, because its existence decides the outcome.
    if (c.createFile)
        testsupport::writeFile(folder / c.createFile, "text");
    std::string path = c.path;
    // Searching backwards from position 0 matches only at the start. "@/letter.corvella" becomes
    // the folder path plus "/letter.corvella", and a lone "@" becomes the folder itself.
    if (path.rfind("@", 0) == 0)
        path = folder.path() + path.substr(1);
    auto delegate = std::make_shared<AppDelegateSink>(TestRootUrl);
    fake->application().setDelegate(delegate);

    bool opened = delegate->applicationOpenFile(fake->application(), path);

    switch (c.kind) {
    case Kind::Document:
        EXPECT_TRUE(opened);
        // The name is kept as it was passed: in the case with a file called 123 it stays the
        // relative "123".
        EXPECT_EQ(FileLauncherTestAccess::fileName(), path);
        EXPECT_EQ(FileLauncherTestAccess::autoOpenUrl(), ImportPage);
        // Comparing the whole journal fixes the order and also rules out extra calls, such as a
        // terminate after a document was opened.
        EXPECT_EQ(journal(), (std::vector<std::string>{
                                 "loadNibNamed FileLauncher",
                                 "loadRequest " + ImportPage,
                                 "makeKeyAndOrderFront",
                             }));
        break;
    case Kind::StartPage:
        // Opening the start page still answers false, the same as a refused path, so only the
        // journal tells the two apart.
        EXPECT_FALSE(opened);
        EXPECT_EQ(journal(), (std::vector<std::string>{
                                 std::string("openURL ") + TestRootUrl + "ThemedPlanner.aspx",
                                 "terminate AppDelegateSink",
                             }));
        break;
    case Kind::Neither:
        EXPECT_FALSE(opened);
        EXPECT_EQ(journal(), std::vector<std::string>{"terminate AppDelegateSink"});
        break;
    }
    // A request that is no document must leave both values unset. As they are class-level, this
    // holds only if nothing remains from an earlier test.
    if (c.kind != Kind::Document) {
        EXPECT_EQ(FileLauncherTestAccess::fileName(), std::nullopt);
        EXPECT_EQ(FileLauncherTestAccess::autoOpenUrl(), std::nullopt);
        EXPECT_EQ(fake->fakeApplication().lastTerminateSender(), delegate);
    }
}

// The names become part of the gtest test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Paths, OpenRequestTest, ::testing::ValuesIn(requestCases),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(LauncherFixture, PageNamesAreAppendedWithoutASeparator)
{
    auto delegate = std::make_shared<AppDelegateSink>("https://c.test/base");
    fake->application().setDelegate(delegate);
    delegate->applicationOpenFile(fake->application(), "123");
    EXPECT_EQ(journal()[0], "openURL https://c.test/baseThemedPlanner.aspx");
}

// The second request does not reuse the first one's window: there are two web views and two
// windows, while the class-level name is only that of the second file.
TEST_F(LauncherFixture, ARequestWhileAPageLoadsReplacesBothValuesOrQuits)
{
    testsupport::writeFile(folder / "first.corvella", "1");
    testsupport::writeFile(folder / "second.corvella", "2");
    auto delegate = std::make_shared<AppDelegateSink>("https://c.test/");
    fake->application().setDelegate(delegate);

    delegate->applicationOpenFile(fake->application(), folder / "first.corvella");
    delegate->applicationOpenFile(fake->application(), folder / "second.corvella");
    EXPECT_EQ(FileLauncherTestAccess::fileName(), folder / "second.corvella");
    EXPECT_EQ(fake->webViews().size(), 2u);
    EXPECT_EQ(fake->windows().size(), 2u);

    // Neither an existing file nor "123", so this request quits although two windows are open.
    delegate->applicationOpenFile(fake->application(), "elsewhere");
    EXPECT_EQ(journal().back(), "terminate AppDelegateSink");
    // Quitting before any page finished: no document was handed to a page.
    for (const auto& line : journal())
        EXPECT_EQ(line.find("callWebScriptMethod"), std::string::npos) << line;
}

TEST_F(LauncherFixture, SettersKeepTheirOwnCopy)
{
    std::string caller = "/docs/a.corvella";
    FileLauncher::SetFileName(caller);
    // Turns the caller's text into "/Xocs/a.corvella"; the stored name must not follow.
    caller[1] = 'X';
    EXPECT_EQ(FileLauncherTestAccess::fileName(), "/docs/a.corvella");

    // Storing the very string already held leaves a valid copy.
    FileLauncher::SetFileName(*FileLauncherTestAccess::fileName());
    FileLauncher::SetAutoOpenUrl("https://c.test/x");
    FileLauncher::SetAutoOpenUrl(*FileLauncherTestAccess::autoOpenUrl());
    EXPECT_EQ(FileLauncherTestAccess::fileName(), "/docs/a.corvella");
    EXPECT_EQ(FileLauncherTestAccess::autoOpenUrl(), "https://c.test/x");
}

// Records the class-level values at the moment its definition is loaded.
class LoadProbe : public platform::Object {
public:
    std::string className() const override { return "LoadProbe"; }
    void awakeFromNib() override
    {
        seenFileName = FileLauncherTestAccess::fileName();
        seenUrl = FileLauncherTestAccess::autoOpenUrl();
    }
    // Static because the loader creates the instance and the test gets no pointer to it. An empty
    // optional after loading means that awakeFromNib did not run or that the value was not set
    // yet.
    static inline std::optional<std::string> seenFileName;
    static inline std::optional<std::string> seenUrl;
};

// Registered during static initialization, so the name is known before a test runs. It must equal
// the "class" entry in the definition written below.
const platform::ClassRegistry::Registrar probeRegistrar{{"LoadProbe", [] { return std::make_shared<LoadProbe>(); }, {}, {}}};

TEST_F(LauncherFixture, BothValuesAreStoredBeforeTheDefinitionLoads)
{
    const std::string resources = folder / "Resources";
    ::mkdir(resources.c_str(), 0700);
    platform::PlistDict probe{{"id", platform::PropertyList("probe")}, {"class", platform::PropertyList("LoadProbe")}};
    platform::PropertyList definition(platform::PlistDict{
        {"objects", platform::PropertyList(platform::PlistArray{platform::PropertyList(probe)})}});
    testsupport::writeFile(resources + "/FileLauncher.ui.plist", definition.toXml());
    // Makes the bundle look for its resources in the test's folder, so that loading "FileLauncher"
    // finds the probe definition just written.
    setInfoDictionary({}, resources);
    testsupport::writeFile(folder / "doc", "x");
    auto delegate = std::make_shared<AppDelegateSink>("https://c.test/");

    EXPECT_TRUE(delegate->applicationOpenFile(fake->application(), folder / "doc"));
    // The probe looked while the definition was loading. Values stored only after the load would
    // be missing here, even though the request itself ends the same way.
    EXPECT_EQ(LoadProbe::seenFileName, folder / "doc");
    EXPECT_EQ(LoadProbe::seenUrl, "https://c.test/Application%20Classes/AutoOpen/AutoOpen.aspx");
}

// The folder NoResources is not created, so loading fails. The answer is still true, and the
// journal shows no terminate: the result says that the path was taken as a document, not that a
// window appeared.
TEST_F(LauncherFixture, ADefinitionThatCannotLoadStillAnswersOpened)
{
    setInfoDictionary({}, folder / "NoResources");
    testsupport::writeFile(folder / "doc", "x");
    auto delegate = std::make_shared<AppDelegateSink>("https://c.test/");

    EXPECT_TRUE(delegate->applicationOpenFile(fake->application(), folder / "doc"));
    EXPECT_EQ(journal(), (std::vector<std::string>{"loadNibNamed FileLauncher", "loadNibNamed FileLauncher failed"}));
}

TEST_F(LauncherFixture, TheRealDefinitionConnectsTheWebViewAndLoadsTheImportPage)
{
    // Has to come before the load, since the page is requested while the definition is being
    // loaded.
    FileLauncher::SetAutoOpenUrl(ImportPage);
    ASSERT_TRUE(platform::Bundle::loadNibNamed("FileLauncher", nullptr));

    ASSERT_EQ(fake->webViews().size(), 1u);
    ASSERT_EQ(fake->windows().size(), 1u);
    const auto& webView = fake->webViews()[0];
    EXPECT_EQ(fake->windows()[0]->contentView(), webView);
    // The launcher is reachable only through the web view's delegates; both must be the same
    // object, the one made from the definition.
    auto launcher = std::dynamic_pointer_cast<FileLauncher>(webView->frameLoadDelegate());
    ASSERT_NE(launcher, nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<FileLauncher>(webView->policyDelegate()), launcher);
    ASSERT_EQ(webView->fakeMainFrame()->requests().size(), 1u);
    // The escape already in the page name reaches the request unchanged.
    EXPECT_EQ(webView->fakeMainFrame()->requests()[0].URL()->absoluteString(), ImportPage);
}

TEST_F(LauncherFixture, AnUnconnectedOutletLoadsNothing)
{
    const std::string resources = folder / "Resources";
    ::mkdir(resources.c_str(), 0700);
    // Both objects are declared but nothing connects them, so the launcher has no web view to send
    // the stored address to.
    platform::PropertyList definition(platform::PlistDict{
        {"objects", platform::PropertyList(platform::PlistArray{
                        platform::PropertyList(platform::PlistDict{{"id", platform::PropertyList("web")}, {"class", platform::PropertyList("WebView")}}),
                        platform::PropertyList(platform::PlistDict{{"id", platform::PropertyList("fl")}, {"class", platform::PropertyList("FileLauncher")}}),
                    })}});
    testsupport::writeFile(resources + "/FileLauncher.ui.plist", definition.toXml());
    setInfoDictionary({}, resources);
    FileLauncher::SetAutoOpenUrl(ImportPage);

    ASSERT_TRUE(platform::Bundle::loadNibNamed("FileLauncher", nullptr));
    // The load itself succeeds; only the loadRequest entry is absent, although an address was set.
    EXPECT_EQ(journal(), std::vector<std::string>{"loadNibNamed FileLauncher"});
    EXPECT_EQ(fake->webViews()[0]->frameLoadDelegate(), nullptr);
}

}  // namespace
