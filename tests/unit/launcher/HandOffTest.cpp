/*
 * Follows an opened document through the hand-off on a fake platform: a request creates a window
 * with a web view, a finished frame load calls the page's script with the document text, and a
 * text answer is written to the page file and opened before the application terminates. Tests set
 * the script's answer, make the request, finish a load and then compare the journal. The requested
 * file name is held at class level and so shared by all windows, which is why tests check that it
 * is empty afterwards.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "AppDelegateSink.h"
#include "LauncherFixture.h"

using platform::ScriptValue;

namespace {

class HandOffTest : public LauncherFixture {
protected:
    // Opens a document request for path; the new window's web view.
    std::shared_ptr<platform::fake::FakeWebView> request(const std::string& path)
    {
        // The delegate is created once and reused, so several requests in one test go to the same
        // object.
        if (!delegate) {
            delegate = std::make_shared<AppDelegateSink>("https://c.test/");
            fake->application().setDelegate(delegate);
        }
        EXPECT_TRUE(delegate->applicationOpenFile(fake->application(), path));
        // Entries made while the window opened are dropped, so index 0 of the journal is the first
        // thing the later load causes.
        fake->journal().clear();
        return fake->webViews().back();
    }
    void answer(ScriptValue value)
    {
        // The handler ignores the method name and arguments. It holds its own copy of value, since
        // it runs after this function has returned.
        fake->setScriptHandler([value](const std::string&, const std::vector<ScriptValue>&) { return value; });
    }
    std::shared_ptr<FileLauncher> launcherOf(const std::shared_ptr<platform::fake::FakeWebView>& webView)
    {
        // The launcher is reached as the web view's frame load delegate; the result is null if
        // that delegate is of another type.
        return std::dynamic_pointer_cast<FileLauncher>(webView->frameLoadDelegate());
    }

    std::shared_ptr<AppDelegateSink> delegate;
};

TEST_F(HandOffTest, APageTextIsWrittenOpenedAndTheLauncherQuits)
{
    const std::string document = folder / "letter.corvella";
    testsupport::writeFile(document, "Dear Corvella");
    // The answer holds a two-byte and a four-byte UTF-8 sequence, to show that the page file
    // receives the same bytes.
    answer(ScriptValue::string("<p>caf\xC3\xA9 \xF0\x9F\x98\x80</p>"));
    auto webView = request(document);
    webView->finishMainFrameLoad();

    // "Dear Corvella" is 13 bytes long. Writing leaves no journal line of its own, so the file's
    // content is checked separately below. The spelling temporaryDirecctory is compared literally
    // and must match what the launcher logs.
    EXPECT_EQ(journal(), (std::vector<std::string>{
                             "callWebScriptMethod SafariInjectData [string(13 bytes)]",
                             "log temporaryDirecctory " + tmpDir() + "/",
                             "openFile " + pageFile(),
                             "terminate FileLauncher",
                         }));
    EXPECT_EQ(webView->fakeScriptObject()->calls().at(0), std::vector<ScriptValue>{ScriptValue::string("Dear Corvella")});
    EXPECT_EQ(testsupport::readFile(pageFile()), "<p>caf\xC3\xA9 \xF0\x9F\x98\x80</p>");
    EXPECT_EQ(fake->fakeApplication().lastTerminateSender(), launcherOf(webView));
    EXPECT_EQ(FileLauncherTestAccess::fileName(), std::nullopt);
    EXPECT_EQ(FileLauncherTestAccess::autoOpenUrl(), std::nullopt);
}

TEST_F(HandOffTest, TheEmptyTextReplacesThePageFileWithAnEmptyOne)
{
    // Old content makes the difference visible: an empty answer is still text, so the file must be
    // truncated and opened, not left alone.
    testsupport::writeFile(pageFile(), "earlier page");
    testsupport::writeFile(folder / "doc", "x");
    answer(ScriptValue::string(""));
    request(folder / "doc")->finishMainFrameLoad();

    EXPECT_EQ(testsupport::readFile(pageFile()), "");
    EXPECT_EQ(journal().at(2), "openFile " + pageFile());
}

struct NonTextCase {
    const char* name;
    ScriptValue value;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const NonTextCase& c, std::ostream* out)
{
    *out << c.name;
}

class NonTextAnswerTest : public HandOffTest, public ::testing::WithParamInterface<NonTextCase> {};

TEST_P(NonTextAnswerTest, WritesNothingOpensNothingAndStillQuits)
{
    // Planted so that a write, or even a mere truncation, would be noticed.
    testsupport::writeFile(pageFile(), "earlier page");
    testsupport::writeFile(folder / "doc", "x");
    answer(GetParam().value);
    request(folder / "doc")->finishMainFrameLoad();

    EXPECT_EQ(testsupport::readFile(pageFile()), "earlier page");
    // The temporary directory is not logged either, unlike with a text answer, so the hand-off
    // ends right after the script call.
    EXPECT_EQ(journal(), (std::vector<std::string>{
                             "callWebScriptMethod SafariInjectData [string(1 bytes)]",
                             "terminate FileLauncher",
                         }));
    EXPECT_EQ(FileLauncherTestAccess::fileName(), std::nullopt);
    EXPECT_EQ(FileLauncherTestAccess::autoOpenUrl(), std::nullopt);
}

// The number, the boolean and the object could all be turned into text, but only a real string
// counts as a page.
INSTANTIATE_TEST_SUITE_P(Answers, NonTextAnswerTest,
    ::testing::Values(NonTextCase{"Undefined", ScriptValue::undefined()}, NonTextCase{"Null", ScriptValue::null()},
        NonTextCase{"NoValue", ScriptValue::noValue()}, NonTextCase{"Number", ScriptValue::number(42)},
        NonTextCase{"Boolean", ScriptValue::boolean(true)}, NonTextCase{"Object", ScriptValue::object("[object Promise]")}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(HandOffTest, AnUnreadableDocumentIsHandedOverAsNoArgument)
{
    const std::string removed = folder / "removed.corvella";
    answer(ScriptValue::undefined());
    // Two ways to be unreadable: the path is a folder, or the file disappears between the request
    // and the load. The second works only because the document is read when the frame has loaded,
    // not when it is requested.
    for (const std::string& path : {folder.path(), removed}) {
        SCOPED_TRACE(path);
        // Written anew in each round because the unlink below removes it again.
        testsupport::writeFile(removed, "x");
        auto webView = request(path);
        ::unlink(removed.c_str());
        webView->finishMainFrameLoad();
        // The empty brackets stand for a call without arguments, which differs from passing an
        // empty string.
        EXPECT_EQ(journal().at(0), "callWebScriptMethod SafariInjectData []");
    }
}

TEST_F(HandOffTest, AnInnerFrameStartsTheHandOffWithTheLastStoredDocument)
{
    testsupport::writeFile(folder / "first", "first text");
    testsupport::writeFile(folder / "second", "second text!");
    answer(ScriptValue::string("page"));
    auto firstWindowWebView = request(folder / "first");
    auto secondWindowWebView = request(folder / "second");

    // The second request has replaced the stored file name, so the first window hands over "second
    // text!" with its 12 bytes, not "first text" with 10. The load of an inner frame is enough to
    // start it.
    firstWindowWebView->finishInnerFrameLoad();

    EXPECT_EQ(journal().at(0), "callWebScriptMethod SafariInjectData [string(12 bytes)]");
    EXPECT_EQ(firstWindowWebView->fakeScriptObject()->calls().at(0),
        std::vector<ScriptValue>{ScriptValue::string("second text!")});
    EXPECT_TRUE(secondWindowWebView->fakeScriptObject()->calls().empty());
    EXPECT_EQ(fake->fakeApplication().lastTerminateSender(), launcherOf(firstWindowWebView));
}

TEST_F(HandOffTest, AFailedWriteIsLoggedAndNothingIsOpened)
{
    testsupport::writeFile(folder / "doc", "x");
    // The folder does not exist, so creating the page file in it fails with ENOENT.
    fake->setTemporaryDirectory(folder / "no-such-folder/");
    answer(ScriptValue::string("page"));
    request(folder / "doc")->finishMainFrameLoad();

    const std::string path = folder / "no-such-folder/CorvelLaunchFile.htm";
    // The four lines are the script call, the directory log, the error log and the termination,
    // with no openFile among them. The assertion stops the test before the indexing below could
    // run past the end.
    ASSERT_EQ(journal().size(), 4u);
    EXPECT_EQ(journal()[1], "log temporaryDirecctory " + folder / "no-such-folder/");
    // rfind with position 0 is a starts-with test. The rest of the message is only searched for
    // the path and the system's reason, which leaves its wording free.
    EXPECT_EQ(journal()[2].rfind("log CorvelLauncher: ", 0), 0u) << journal()[2];
    EXPECT_NE(journal()[2].find(path), std::string::npos) << journal()[2];
    EXPECT_NE(journal()[2].find("No such file or directory"), std::string::npos) << journal()[2];
    EXPECT_EQ(journal()[3], "terminate FileLauncher");
    EXPECT_EQ(FileLauncherTestAccess::fileName(), std::nullopt);
}

}  // namespace
