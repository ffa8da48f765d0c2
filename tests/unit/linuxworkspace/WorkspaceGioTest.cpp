#include <gtest/gtest.h>

#include <glib.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <platform/Bundle.h>
#include <platform/Notification.h>
#include <platform/PropertyList.h>
#include <platform/RunningApplication.h>

#include "TemporaryFolder.h"
#include "linux/ApplicationLauncherLinux.h"
#include "linux/ProcessTableLinux.h"
#include "linux/RunningApplicationLinux.h"
#include "linux/WorkspaceGio.h"

using platform::Notification;
using platform::Object;
using platform::PlistArray;
using platform::PlistDict;
using platform::PropertyList;
using platform::RunningApplication;
using platform::Url;
using platform::linux_backend::ApplicationLauncherLinux;
using platform::linux_backend::ProcessTableLinux;
using platform::linux_backend::RunningApplicationLinux;
using platform::linux_backend::WorkspaceGio;

namespace {

// Runs the default main context until done() holds or ten seconds have passed; a short
// wake-up keeps conditions that no event signals (a file appearing) checked.
template<typename Done>
bool runMainLoopUntil(Done done)
{
    bool timedOut = false;
    const guint bound = g_timeout_add_seconds(10, [](gpointer data) -> gboolean {
        *static_cast<bool*>(data) = true;
        // The fired source removes itself, which is why it is removed by id below only if the time
        // has not run out: GLib complains about an id that no longer exists.
        return G_SOURCE_REMOVE;
    }, &timedOut);
    const guint wake = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!done() && !timedOut)
        g_main_context_iteration(nullptr, TRUE);
    // Both sources must be gone before returning, since the timeout writes to a local variable of
    // this call.
    g_source_remove(wake);
    if (!timedOut)
        g_source_remove(bound);
    // Asked again instead of returning the loop's outcome, so a condition that came true in the
    // last pass counts even if the time ran out in it.
    return done();
}

// Dispatches whatever is ready now, without waiting.
void drainMainLoop()
{
    while (g_main_context_iteration(nullptr, FALSE)) { }
}

// A file that cannot be opened reads as empty text, so callers can poll a file before it exists.
std::string readText(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool fileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Records the bundle identifier of every ended application it hears of.
class EndRecorder : public Object {
public:
    std::string className() const override { return "EndRecorder"; }
    std::vector<std::string> ended;
    // Runs parallel to ended: both grow by one for each notification, so an index found in one is
    // valid in the other. The entry is null if the notification carried no application.
    std::vector<std::shared_ptr<RunningApplication>> applications;

    int count(const std::string& identifier) const { return static_cast<int>(std::count(ended.begin(), ended.end(), identifier)); }
};

class WorkspaceGioTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The stand-ins of tests that run side by side must not be taken for each other.
        m_identifier = "com.orvandel.Quillark.test" + std::to_string(::getpid());
        m_home = std::filesystem::canonical(m_folder.path()).string();
        // The value is copied because the text getenv points to may not survive the setenv below.
        // An unset HOME is kept apart from an empty one, so that TearDown can restore either.
        m_savedHome = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
        ::setenv("HOME", m_home.c_str(), 1);
    }

    void TearDown() override
    {
        for (const auto& application : m_launched)
            ProcessTableLinux::sendSignal(application->processIdentifier(), application->startTime(), SIGKILL);
        if (m_savedHome)
            ::setenv("HOME", m_savedHome->c_str(), 1);
        else
            ::unsetenv("HOME");
    }

    // A bundle tmp/<name>.app holding a copy of the stand-in as Contents/MacOS/Quillark, with
    // an Info.plist of identifier and executable (either absent when empty).
    std::string makeBundle(const std::string& name, std::optional<std::string> identifier,
        std::optional<std::string> executable = std::string("Quillark"), bool copyStandIn = true)
    {
        const std::string bundle = name + ".app";
        std::filesystem::create_directories(m_folder / (bundle + "/Contents/MacOS"));
        PlistDict info;
        if (identifier)
            info["CFBundleIdentifier"] = *identifier;
        if (executable)
            info["CFBundleExecutable"] = *executable;
        m_folder.writeFile(bundle + "/Contents/Info.plist", PropertyList(info).toXml());
        // Without the copy the Info.plist still names an executable, which the failure cases use
        // to have it missing or to put another file in its place.
        if (copyStandIn)
            std::filesystem::copy_file(STANDIN_EXECUTABLE, m_folder / (bundle + "/Contents/MacOS/Quillark"));
        // Built from m_home, not from m_folder, so that URLs made from it agree with resolved
        // paths.
        return m_home + "/" + bundle;
    }

    std::string makeStandIn() { return makeBundle("Quillark", m_identifier); }

    // The trailing slash marks the URL as a folder; the URLs that the workspace reports are
    // compared with this form.
    static Url bundleURL(const std::string& path) { return Url::fileURLWithPath(path + "/"); }

    // Launches a bundle that is expected to start and remembers it for TearDown. On failure it
    // notes a test failure but still returns null, so callers assert the result before using it.
    // Tests that expect an error call the workspace directly.
    std::shared_ptr<RunningApplicationLinux> launch(const std::string& bundlePath, const PlistDict* configuration = nullptr)
    {
        std::optional<platform::Error> error;
        auto launched = m_workspace.launchApplicationAtURL(bundleURL(bundlePath), platform::WorkspaceLaunchAsync, configuration, &error);
        EXPECT_FALSE(error) << error->description();
        auto application = std::dynamic_pointer_cast<RunningApplicationLinux>(launched);
        if (application)
            m_launched.push_back(application);
        return application;
    }

    // A configuration that has the stand-in write its report to tmp/<name>.
    PlistDict reportingTo(const std::string& name, PlistDict environment = {})
    {
        // environment was taken by value, so the report variable is added to a copy and the
        // caller's dictionary stays as it was.
        environment["QUILLARK_STANDIN_REPORT"] = m_folder / name;
        return PlistDict {{ApplicationLauncherLinux::EnvironmentKey, environment}};
    }

    // Keeps the order in which the workspace lists the applications, which the oldest-first test
    // depends on.
    std::vector<pid_t> runningPids(const std::string& identifier)
    {
        std::vector<pid_t> pids;
        for (const auto& application : m_workspace.runningApplicationsWithBundleIdentifier(identifier))
            pids.push_back(std::dynamic_pointer_cast<RunningApplicationLinux>(application)->processIdentifier());
        return pids;
    }

    // Callers must hold on to the returned recorder: the center does not own it, so dropping it
    // would silently end the deliveries.
    std::shared_ptr<EndRecorder> observeEnds()
    {
        auto recorder = std::make_shared<EndRecorder>();
        m_workspace.notificationCenter().addObserver(recorder,
            [](Object& observer, const Notification& notification) {
                auto& self = static_cast<EndRecorder&>(observer);
                auto application = std::dynamic_pointer_cast<RunningApplication>(notification.valueForKey(platform::WorkspaceApplicationKey));
                // A missing application and an application without identifier get different texts.
                // The ends of other applications can land here too, so tests look for their own
                // identifier instead of comparing the whole list.
                self.ended.push_back(application ? application->bundleIdentifier().value_or("(none)") : "(no application)");
                self.applications.push_back(application);
            },
            platform::WorkspaceDidTerminateApplicationNotification, nullptr);
        return recorder;
    }

    testsupport::TemporaryFolder m_folder;
    std::string m_home;
    std::optional<std::string> m_savedHome;
    std::string m_identifier;
    WorkspaceGio m_workspace;
    std::vector<std::shared_ptr<RunningApplicationLinux>> m_launched;
};

TEST_F(WorkspaceGioTest, TheFixtureBundleIsTheHostApplication)
{
    const platform::Bundle bundle(STANDIN_BUNDLE);
    EXPECT_EQ(bundle.bundleIdentifier(), "com.orvandel.Quillark");
    EXPECT_EQ(bundle.infoDictionary().stringForKey("CFBundleExecutable"), "Quillark");
    // The launch tests copy such an executable, so it must exist and carry execute permission.
    EXPECT_EQ(::access((std::string(STANDIN_BUNDLE) + "/Contents/MacOS/Quillark").c_str(), X_OK), 0);
}

TEST_F(WorkspaceGioTest, LaunchedInstancesAreListedOldestFirstWithTheirBundle)
{
    const std::string bundle = makeStandIn();
    auto first = launch(bundle);
    auto second = launch(bundle);
    ASSERT_TRUE(first && second);

    auto running = m_workspace.runningApplicationsWithBundleIdentifier(m_identifier);
    ASSERT_EQ(running.size(), 2u);
    // Launching the same bundle twice must give two processes rather than return the first one
    // again, and they are listed in the order of their launch.
    EXPECT_EQ(runningPids(m_identifier), (std::vector<pid_t> {first->processIdentifier(), second->processIdentifier()}));
    for (const auto& application : running) {
        EXPECT_EQ(application->bundleIdentifier(), m_identifier);
        EXPECT_EQ(application->bundleURL(), bundleURL(bundle));
    }
    EXPECT_EQ(first->bundleURL(), bundleURL(bundle));
}

TEST_F(WorkspaceGioTest, IdentifierDifferingOnlyInCaseIsAnotherApplication)
{
    std::string upper = m_identifier;
    // toupper is defined only for values of unsigned char and EOF, so a possibly negative char is
    // converted first.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto other = launch(makeBundle("Other", upper));
    ASSERT_TRUE(other);

    // Only the upper-case application was launched, so any hit for the original spelling would
    // mean that case was ignored.
    EXPECT_TRUE(runningPids(m_identifier).empty());
    EXPECT_EQ(runningPids(upper), (std::vector<pid_t> {other->processIdentifier()}));
}

struct LaunchSetup {
    const char* name;
    bool withConfiguration;
    std::vector<std::string> expectedLines;  // after HOME and the session checks
};

TEST_F(WorkspaceGioTest, LaunchStartsTheExecutableDetachedInTheHomeFolder)
{
    const std::string bundle = makeStandIn();
    // The expected lines are the arguments in order, then the extra variable, with "(none)" where
    // it was not set. The values contain a blank and an equals sign to show that no shell or
    // parser splits them on the way.
    const LaunchSetup cases[] = {
        {"no configuration", false, {"extra (none)"}},
        {"arguments and environment", true, {"argument --restored", "argument two words", "extra a b=c"}},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own report file, because the wait below would otherwise be satisfied
        // by the file of the case before.
        const std::string report = "report" + std::to_string(index++);
        // Built for both cases but handed over only in the second. The first must show neither the
        // arguments nor the extra variable.
        PlistDict configuration = reportingTo(report, PlistDict {{"QUILLARK_STANDIN_EXTRA", "a b=c"}});
        configuration[ApplicationLauncherLinux::ArgumentsKey] = PlistArray {"--restored", "two words"};
        std::shared_ptr<RunningApplicationLinux> launched;
        if (c.withConfiguration) {
            launched = launch(bundle, &configuration);
        } else {
            // Without a configuration the stand-in still hears of its report file: through
            // the environment it inherits.
            ::setenv("QUILLARK_STANDIN_REPORT", (m_folder / report).c_str(), 1);
            launched = launch(bundle);
            ::unsetenv("QUILLARK_STANDIN_REPORT");
        }
        ASSERT_TRUE(launched);
        ASSERT_TRUE(runMainLoopUntil([&] { return fileExists(m_folder / report); }));

        std::istringstream lines(readText(m_folder / report));
        std::vector<std::string> arguments;
        std::map<std::string, std::string> facts;
        for (std::string line; std::getline(lines, line);) {
            const auto blank = line.find(' ');
            // A line is a key and a value parted by the first blank, so "extra a b=c" is stored
            // under "extra" as "a b=c". Argument lines are kept whole in a list, since they share
            // one key and a map would keep only the last.
            if (line.starts_with("argument "))
                arguments.push_back(line);
            else
                facts[line.substr(0, blank)] = line.substr(blank + 1);
        }
        // For the second case this gives "argument --restored", "argument two words" and "extra a
        // b=c". The two words on one line show that they arrived as a single argument.
        std::vector<std::string> seen = arguments;
        seen.push_back("extra " + facts["extra"]);
        EXPECT_EQ(seen, c.expectedLines);
        EXPECT_EQ(facts["folder"], m_home);
        EXPECT_EQ(facts["stdin"], "/dev/null");
        // A session and a parent other than the test's own show that the application was detached
        // and is not a direct child of the process that launched it.
        EXPECT_NE(facts["session"], std::to_string(::getsid(0)));
        EXPECT_NE(facts["parent"], std::to_string(::getpid()));
    }
}

TEST_F(WorkspaceGioTest, TerminateEndsTheApplicationAndItsEndIsPostedOnce)
{
    auto recorder = observeEnds();
    auto launched = launch(makeStandIn());
    ASSERT_TRUE(launched);
    ASSERT_EQ(runningPids(m_identifier).size(), 1u);

    // The request goes through an object from the list, not the one launch returned, so listed
    // applications are shown to be controllable as well.
    auto running = m_workspace.runningApplicationsWithBundleIdentifier(m_identifier);
    EXPECT_TRUE(running.front()->terminate());
    ASSERT_TRUE(runMainLoopUntil([&] { return recorder->count(m_identifier) > 0; }));
    // Anything already queued is dispatched before counting, so that a second notification for the
    // same end would be seen.
    drainMainLoop();

    EXPECT_EQ(recorder->count(m_identifier), 1);
    // Position of this test's application among all recorded ends; the same position in
    // applications holds the object that was posted.
    auto ended = std::find(recorder->ended.begin(), recorder->ended.end(), m_identifier) - recorder->ended.begin();
    auto endedApplication = std::dynamic_pointer_cast<RunningApplicationLinux>(recorder->applications[static_cast<std::size_t>(ended)]);
    ASSERT_TRUE(endedApplication);
    // The posted object must still know its pid and bundle although the process is already gone.
    EXPECT_EQ(endedApplication->processIdentifier(), launched->processIdentifier());
    EXPECT_EQ(endedApplication->bundleURL(), launched->bundleURL());
    EXPECT_TRUE(runningPids(m_identifier).empty());
    // The process is gone: asking it again sends nothing.
    EXPECT_FALSE(launched->terminate());
}

TEST_F(WorkspaceGioTest, AnApplicationThatDeclinesToQuitKeepsRunningUntilItEnds)
{
    auto recorder = observeEnds();
    const std::string declined = m_folder / "declined";
    PlistDict configuration = reportingTo("report", PlistDict {{"QUILLARK_STANDIN_DECLINE_TERM", declined}});
    auto launched = launch(makeStandIn(), &configuration);
    ASSERT_TRUE(launched);
    // The report comes once the stand-in has taken over SIGTERM.
    ASSERT_TRUE(runMainLoopUntil([&] { return fileExists(m_folder / "report"); }));

    // True means that the request was sent, not that the application has ended.
    EXPECT_TRUE(launched->terminate());
    // Waits for the full line instead of the file's existence, as a file can be seen before its
    // content has been written.
    ASSERT_TRUE(runMainLoopUntil([&] { return readText(declined) == "declined\n"; }));
    drainMainLoop();
    EXPECT_EQ(runningPids(m_identifier), (std::vector<pid_t> {launched->processIdentifier()}));
    EXPECT_EQ(recorder->count(m_identifier), 0);

    // SIGKILL cannot be caught, so the application that declined to quit ends now and its end must
    // be posted after all.
    ASSERT_TRUE(ProcessTableLinux::sendSignal(launched->processIdentifier(), launched->startTime(), SIGKILL));
    ASSERT_TRUE(runMainLoopUntil([&] { return recorder->count(m_identifier) > 0; }));
    drainMainLoop();
    EXPECT_EQ(recorder->count(m_identifier), 1);
}

TEST_F(WorkspaceGioTest, RemovedAndGoneObserversHearNothing)
{
    auto kept = observeEnds();
    auto removed = observeEnds();
    m_workspace.notificationCenter().removeObserver(*removed);
    // The counter is shared with the callback, so it can be read after the observer itself is
    // gone.
    auto goneCalls = std::make_shared<int>(0);
    {
        // Destroyed at the end of this block without removeObserver, which leaves a registration
        // whose observer no longer exists.
        auto gone = std::make_shared<EndRecorder>();
        m_workspace.notificationCenter().addObserver(gone,
            [goneCalls](Object&, const Notification&) { ++*goneCalls; },
            platform::WorkspaceDidTerminateApplicationNotification, nullptr);
    }

    auto launched = launch(makeStandIn());
    ASSERT_TRUE(launched);
    EXPECT_TRUE(launched->terminate());
    // The kept observer is the control: once it has heard of the end, the notification was posted,
    // and the silence of the other two means that they were passed over.
    ASSERT_TRUE(runMainLoopUntil([&] { return kept->count(m_identifier) > 0; }));
    drainMainLoop();

    EXPECT_TRUE(removed->ended.empty());
    EXPECT_EQ(*goneCalls, 0);
}

TEST_F(WorkspaceGioTest, AnInstanceRunningBeforeTheRegistrationIsWatchedToo)
{
    auto launched = launch(makeStandIn());
    ASSERT_TRUE(launched);
    // Registered only after the launch, and no main loop pass runs before the request to quit. The
    // process must be picked up although it started while nobody was listening.
    auto recorder = observeEnds();

    EXPECT_TRUE(launched->terminate());
    ASSERT_TRUE(runMainLoopUntil([&] { return recorder->count(m_identifier) > 0; }));
    drainMainLoop();
    EXPECT_EQ(recorder->count(m_identifier), 1);
}

// One way a launch can fail. makeURL prepares whatever the case needs on disk and runs only when
// its turn comes; domain and code are what the error must carry.
struct LaunchFailure {
    const char* name;
    std::function<std::string(WorkspaceGioTest&)> makeURL;  // the URL text to launch
    const char* domain;
    int code;
};

// Public access to the fixture's protected members for the lambdas of the table. They hold the
// test as a reference to a base class, and C++ does not let a derived class reach protected
// non-static members through such a reference.
class WorkspaceGioLaunchFailureTest : public WorkspaceGioTest {
public:
    std::string bundleText(const std::string& name, std::optional<std::string> executable, bool copyStandIn = true)
    {
        return bundleURL(makeBundle(name, m_identifier, std::move(executable), copyStandIn)).absoluteString();
    }
    testsupport::TemporaryFolder& folder() { return m_folder; }
    const std::string& home() const { return m_home; }
};

TEST_F(WorkspaceGioLaunchFailureTest, FailuresNameTheURLAndLaunchNothing)
{
    // The order of the cases matters: "Plain.app" is first made without an Info.plist, and the
    // last case reuses the folder and adds one. The first five are refused because of the URL or
    // the bundle and carry Cocoa errors. The last two fail at the executable file and carry the
    // errno value as their code.
    const LaunchFailure cases[] = {
        {"not a file URL", [](WorkspaceGioTest&) { return std::string("https://127.0.0.1/Quillark.app/"); }, "NSCocoaErrorDomain", 262},
        {"no such folder", [](WorkspaceGioTest& t) { return bundleURL(static_cast<WorkspaceGioLaunchFailureTest&>(t).home() + "/Missing.app").absoluteString(); }, "NSCocoaErrorDomain", 4},
        {"folder without Info.plist", [](WorkspaceGioTest& t) {
             auto& self = static_cast<WorkspaceGioLaunchFailureTest&>(t);
             std::filesystem::create_directories(self.folder() / "Plain.app/Contents/MacOS");
             return bundleURL(self.home() + "/Plain.app").absoluteString();
         }, "NSCocoaErrorDomain", 4},
        {"no CFBundleExecutable", [](WorkspaceGioTest& t) { return static_cast<WorkspaceGioLaunchFailureTest&>(t).bundleText("NoExecutable", std::nullopt); }, "NSCocoaErrorDomain", 259},
        {"executable outside the bundle", [](WorkspaceGioTest& t) { return static_cast<WorkspaceGioLaunchFailureTest&>(t).bundleText("Escape", "../../Escape"); }, "NSCocoaErrorDomain", 259},
        {"named executable missing", [](WorkspaceGioTest& t) { return static_cast<WorkspaceGioLaunchFailureTest&>(t).bundleText("Empty", "Quillark", false); }, "NSPOSIXErrorDomain", ENOENT},
        {"executable not executable", [](WorkspaceGioTest& t) {
             auto& self = static_cast<WorkspaceGioLaunchFailureTest&>(t);
             const std::string url = self.bundleText("Plain", "Quillark", false);
             self.folder().writeFile("Plain.app/Contents/MacOS/Quillark", "not a program\n");
             // Mode 0644 grants execution to nobody, so starting the file fails with EACCES.
             self.folder().setMode("Plain.app/Contents/MacOS/Quillark", 0644);
             return url;
         }, "NSPOSIXErrorDomain", EACCES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.makeURL(*this);
        auto url = Url::URLWithString(text);
        // Every text has to parse as a URL, even the https one, so that the refusal comes from the
        // launch and not from the parser.
        ASSERT_TRUE(url);
        std::optional<platform::Error> error;
        auto launched = m_workspace.launchApplicationAtURL(*url, platform::WorkspaceLaunchAsync, nullptr, &error);
        EXPECT_FALSE(launched);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, c.domain);
        EXPECT_EQ(error->code, c.code);
        // The message must quote the URL exactly as it was given, so a reader can tell which
        // launch failed.
        EXPECT_NE(error->localizedDescription.find(text), std::string::npos) << error->localizedDescription;
    }
    EXPECT_TRUE(runningPids(m_identifier).empty());
}

TEST_F(WorkspaceGioTest, MalformedConfigurationIsRefused)
{
    const std::string bundle = makeStandIn();
    // Four configurations of the wrong shape: text where a list belongs, a number among the
    // arguments, an equals sign in a variable's name, and a number as a variable's value. The name
    // "A=B" cannot be passed on, because the environment entry "A=B=c" would be read as A with the
    // value "B=c".
    const PlistDict cases[] = {
        {{ApplicationLauncherLinux::ArgumentsKey, "--not-a-list"}},
        {{ApplicationLauncherLinux::ArgumentsKey, PlistArray {"ok", 7}}},
        {{ApplicationLauncherLinux::EnvironmentKey, PlistDict {{"A=B", "c"}}}},
        {{ApplicationLauncherLinux::EnvironmentKey, PlistDict {{"NUMBER", 1}}}},
    };
    for (const auto& configuration : cases) {
        std::optional<platform::Error> error;
        // The bundle itself is launchable, so only the configuration can be the cause of the
        // refusal.
        EXPECT_FALSE(m_workspace.launchApplicationAtURL(bundleURL(bundle), platform::WorkspaceLaunchAsync, &configuration, &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, "NSPOSIXErrorDomain");
        EXPECT_EQ(error->code, EINVAL);
    }
    // The refusal must come before any process is started, so after all four attempts nothing runs
    // under this identifier.
    EXPECT_TRUE(runningPids(m_identifier).empty());
}

}  // namespace
