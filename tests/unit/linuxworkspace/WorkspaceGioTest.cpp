#include <gtest/gtest.h>

#include <glib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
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

extern char** environ;

namespace {

// Runs the default main context until done() holds or ten seconds have passed; a short
// wake-up keeps conditions that no event signals (a file appearing) checked.
template<typename Done>
bool runMainLoopUntil(Done done)
{
    bool timedOut = false;
    const guint bound = g_timeout_add_seconds(10, [](gpointer data) -> gboolean {
        *static_cast<bool*>(data) = true;
        // Returning this destroys the timeout source, so its id must not be removed a second time;
        // timedOut tells the code below whether that has happened.
        return G_SOURCE_REMOVE;
    }, &timedOut);
    // The iteration below blocks until a source is ready. This tick makes it return about every 20
    // ms, so done() is asked again even when nothing else happens.
    const guint wake = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    // done() is asked before the first iteration, so a condition that already holds returns
    // without dispatching anything.
    while (!done() && !timedOut)
        g_main_context_iteration(nullptr, TRUE);
    g_source_remove(wake);
    if (!timedOut)
        g_source_remove(bound);
    // Asked afresh, so a condition that comes true with the last iteration still counts after a
    // timeout. done() therefore runs at least twice and has to bear being repeated.
    return done();
}

// Dispatches whatever is ready now, without waiting.
void drainMainLoop()
{
    // The call returns TRUE only if it dispatched something, so the loop ends at the first pass
    // that finds nothing ready.
    while (g_main_context_iteration(nullptr, FALSE)) { }
}

// A file that cannot be opened gives an empty string, so callers can poll a path before anything
// is written there.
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
    // Both lists grow by one entry per notification, so the same index in each belongs to the same
    // end. An entry in applications is null when the notification carried none.
    std::vector<std::string> ended;
    std::vector<std::shared_ptr<RunningApplication>> applications;

    int count(const std::string& identifier) const { return static_cast<int>(std::count(ended.begin(), ended.end(), identifier)); }
    // The last ended application with that identifier (stand-ins of other tests end too).
    std::shared_ptr<RunningApplicationLinux> last(const std::string& identifier) const
    {
        // Walks from the back, so the newest match wins; null entries are stepped over before they
        // are asked for an identifier.
        for (auto it = applications.rbegin(); it != applications.rend(); ++it) {
            if (*it && (*it)->bundleIdentifier() == identifier)
                return std::dynamic_pointer_cast<RunningApplicationLinux>(*it);
        }
        return nullptr;
    }
};

// Gives each test a home folder, a workspace and an identifier of its own.
class WorkspaceGioTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The stand-ins of tests that run side by side must not be taken for each other.
        m_identifier = "com.orvandel.Quillark.test" + std::to_string(::getpid());
        m_home = std::filesystem::canonical(m_folder.path()).string();
        // nullopt keeps an unset HOME apart from an empty one, so TearDown() can unset it again.
        // The text is copied before setenv, which may invalidate what getenv returned.
        m_savedHome = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
        ::setenv("HOME", m_home.c_str(), 1);
    }

    void TearDown() override
    {
        // Start time goes along with the pid, so an application that has already ended is not
        // mistaken for a later process with its pid. These are not children of the test, so there
        // is nothing to wait for.
        for (const auto& application : m_launched)
            ProcessTableLinux::sendSignal(application->processIdentifier(), application->startTime(), SIGKILL);
        for (pid_t child : m_children) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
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
        // The copy is named Quillark whatever the plist says, so a case can name an executable
        // that does not match it. copy_file throws if the target exists, so a test can make each
        // bundle name only once this way.
        if (copyStandIn)
            std::filesystem::copy_file(STANDIN_EXECUTABLE, m_folder / (bundle + "/Contents/MacOS/Quillark"));
        // Built on the resolved m_home and without a closing slash, which bundleURL() adds.
        return m_home + "/" + bundle;
    }

    std::string makeStandIn() { return makeBundle("Quillark", m_identifier); }

    static Url bundleURL(const std::string& path) { return Url::fileURLWithPath(path + "/"); }

    std::shared_ptr<RunningApplicationLinux> launch(const std::string& bundlePath, const PlistDict* configuration = nullptr)
    {
        std::optional<platform::Error> error;
        auto launched = m_workspace.launchApplicationAtURL(bundleURL(bundlePath), platform::WorkspaceLaunchAsync, configuration, &error);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // to return one. The message is evaluated only on failure, so error is not dereferenced
        // when it is empty.
        EXPECT_FALSE(error) << error->description();
        // Null both when nothing was launched and when the object is of another type, so callers
        // check the result before using it.
        auto application = std::dynamic_pointer_cast<RunningApplicationLinux>(launched);
        if (application)
            m_launched.push_back(application);
        return application;
    }

    // The bundle's executable started as a child of the test, not through the workspace.
    pid_t startDirectly(const std::string& bundlePath)
    {
        const std::string executable = bundlePath + "/Contents/MacOS/Quillark";
        char* argv[] = {const_cast<char*>(executable.c_str()), nullptr};
        pid_t child = 0;
        EXPECT_EQ(::posix_spawn(&child, executable.c_str(), nullptr, nullptr, argv, environ), 0);
        m_children.push_back(child);
        // Running from the bundle once the exec is done.
        EXPECT_TRUE(runMainLoopUntil([&] {
            auto found = ProcessTableLinux::bundleProcesses();
            return std::any_of(found.begin(), found.end(), [&](const auto& entry) { return entry.pid == child; });
        }));
        return child;
    }

    // A stand-in launched with one of its switches set to a file below tmp/; it reports to
    // tmp/report once it has taken over SIGTERM.
    std::shared_ptr<RunningApplicationLinux> launchStandInWith(const std::string& variable, const std::string& file)
    {
        PlistDict configuration = reportingTo("report", PlistDict {{variable, m_folder / file}});
        return launch(makeStandIn(), &configuration);
    }

    // A configuration that has the stand-in write its report to tmp/<name>.
    PlistDict reportingTo(const std::string& name, PlistDict environment = {})
    {
        environment["QUILLARK_STANDIN_REPORT"] = m_folder / name;
        // The environment sits under its own key, so a caller can add arguments beside it, as the
        // detached launch test does.
        return PlistDict {{ApplicationLauncherLinux::EnvironmentKey, environment}};
    }

    // Asks the workspace anew on each call and keeps its order, so results can be compared with an
    // ordered list of pids.
    std::vector<pid_t> runningPids(const std::string& identifier)
    {
        std::vector<pid_t> pids;
        for (const auto& application : m_workspace.runningApplicationsWithBundleIdentifier(identifier))
            pids.push_back(std::dynamic_pointer_cast<RunningApplicationLinux>(application)->processIdentifier());
        return pids;
    }

    // The caller has to hold on to the returned recorder: registering does not keep an observer
    // alive, and one that is gone hears nothing.
    std::shared_ptr<EndRecorder> observeEnds()
    {
        auto recorder = std::make_shared<EndRecorder>();
        // The callback is handed the observer and captures nothing. A captured shared_ptr would
        // keep the recorder alive for as long as the registration lasts.
        m_workspace.notificationCenter().addObserver(recorder,
            [](Object& observer, const Notification& notification) {
                auto& self = static_cast<EndRecorder&>(observer);
                auto application = std::dynamic_pointer_cast<RunningApplication>(notification.valueForKey(platform::WorkspaceApplicationKey));
                // Every notification leaves an entry, even one without an application or
                // identifier. The bracketed texts cannot equal m_identifier, so such entries do
                // not add to its count.
                self.ended.push_back(application ? application->bundleIdentifier().value_or("(none)") : "(no application)");
                self.applications.push_back(application);
            },
            platform::WorkspaceDidTerminateApplicationNotification, nullptr);
        return recorder;
    }

    // Members are destroyed in reverse order, so the workspace below goes before the folder that
    // holds its bundles.
    testsupport::TemporaryFolder m_folder;
    // Resolved path of m_folder, which is also HOME while a test runs.
    std::string m_home;
    std::optional<std::string> m_savedHome;
    std::string m_identifier;
    WorkspaceGio m_workspace;
    std::vector<std::shared_ptr<RunningApplicationLinux>> m_launched;
    // Children of the test itself, which unlike m_launched have to be waited for after the kill.
    std::vector<pid_t> m_children;
};

TEST_F(WorkspaceGioTest, TheFixtureBundleIsTheHostApplication)
{
    // This reads STANDIN_BUNDLE itself and not a copy from makeBundle(), hence the identifier
    // without the pid at its end.
    const platform::Bundle bundle(STANDIN_BUNDLE);
    EXPECT_EQ(bundle.bundleIdentifier(), "com.orvandel.Quillark");
    EXPECT_EQ(bundle.infoDictionary().stringForKey("CFBundleExecutable"), "Quillark");
    EXPECT_EQ(::access((std::string(STANDIN_BUNDLE) + "/Contents/MacOS/Quillark").c_str(), X_OK), 0);
}

TEST_F(WorkspaceGioTest, InstancesAreListedOldestFirstWithTheirBundle)
{
    const std::string bundle = makeStandIn();
    auto first = launch(bundle);
    ASSERT_TRUE(first);
    // Started by the test, because a second launch() of a running bundle would only answer the
    // first instance.
    const pid_t second = startDirectly(bundle);

    auto running = m_workspace.runningApplicationsWithBundleIdentifier(m_identifier);
    ASSERT_EQ(running.size(), 2u);
    // The vectors also compare order: the launched instance started earlier, so it comes first.
    EXPECT_EQ(runningPids(m_identifier), (std::vector<pid_t> {first->processIdentifier(), second}));
    for (const auto& application : running) {
        EXPECT_EQ(application->bundleIdentifier(), m_identifier);
        EXPECT_EQ(application->bundleURL(), bundleURL(bundle));
    }
    EXPECT_EQ(first->bundleURL(), bundleURL(bundle));
}

TEST_F(WorkspaceGioTest, LaunchingABundleThatRunsStartsNothingAndAnswersTheRunningOne)
{
    const std::string bundle = makeStandIn();
    // Started outside the workspace, so the launches below have to recognise an instance that the
    // workspace did not start.
    const pid_t outside = startDirectly(bundle);
    const std::string other = makeBundle("Other", m_identifier);
    std::filesystem::create_symlink(bundle, m_folder / "Link.app");

    // The same bundle by its own path and through a link; another bundle of the same
    // identifier is another application and starts.
    for (const std::string& path : {bundle, m_home + "/Link.app"}) {
        SCOPED_TRACE(path);
        auto joined = launch(path);
        ASSERT_TRUE(joined);
        EXPECT_EQ(joined->processIdentifier(), outside);
    }
    auto started = launch(other);
    ASSERT_TRUE(started);
    EXPECT_NE(started->processIdentifier(), outside);
    // Three launches so far have added one process: the two through bundle and its link joined the
    // one already running.
    EXPECT_EQ(runningPids(m_identifier), (std::vector<pid_t> {outside, started->processIdentifier()}));

    // Once it has ended, the bundle starts again.
    ::kill(outside, SIGTERM);
    ::waitpid(outside, nullptr, 0);
    // waitpid has returned, so the old process is gone altogether, not left as a zombie, when the
    // workspace looks for a running instance.
    auto again = launch(bundle);
    ASSERT_TRUE(again);
    EXPECT_NE(again->processIdentifier(), outside);
    // The instance of the other bundle and the new one.
    EXPECT_EQ(runningPids(m_identifier).size(), 2u);
}

TEST_F(WorkspaceGioTest, IdentifierDifferingOnlyInCaseIsAnotherApplication)
{
    std::string upper = m_identifier;
    // toupper is undefined for negative values, which a plain char can hold, hence the step
    // through unsigned char.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto other = launch(makeBundle("Other", upper));
    ASSERT_TRUE(other);

    // The upper-case instance is running at this point, so a comparison that ignored case would
    // find it here.
    EXPECT_TRUE(runningPids(m_identifier).empty());
    EXPECT_EQ(runningPids(upper), (std::vector<pid_t> {other->processIdentifier()}));
}

struct LaunchSetup {
    const char* name;
    // When false, launch() gets a null configuration and the arguments prepared in the loop are
    // not passed.
    bool withConfiguration;
    std::vector<std::string> expectedLines;  // after HOME and the session checks
};

TEST_F(WorkspaceGioTest, LaunchStartsTheExecutableDetachedInTheHomeFolder)
{
    // The expected lines are the arguments in order, then the extra value. "two words" has to
    // arrive as one argument, and "a b=c" with both its blank and its equals sign.
    const LaunchSetup cases[] = {
        {"no configuration", false, {"extra (none)"}},
        {"arguments and environment", true, {"argument --restored", "argument two words", "extra a b=c"}},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A report of its own for each case, or the wait below would be met by the file of the
        // case before. index is raised only in the bundle name that follows, so report0 goes with
        // Quillark0.
        const std::string report = "report" + std::to_string(index);
        // A bundle of its own: a launch of one that runs would start nothing.
        const std::string bundle = makeBundle("Quillark" + std::to_string(index++), m_identifier);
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
        // Checked only after unsetenv, so a failed launch does not leave the variable set for
        // later tests.
        ASSERT_TRUE(launched);
        ASSERT_TRUE(runMainLoopUntil([&] { return fileExists(m_folder / report); }));

        std::istringstream lines(readText(m_folder / report));
        std::vector<std::string> arguments;
        std::map<std::string, std::string> facts;
        for (std::string line; std::getline(lines, line);) {
            // Only the first blank splits: "extra a b=c" becomes the key extra with the value "a
            // b=c". Argument lines share one key, so they go into a list that keeps their number
            // and order instead of the map.
            const auto blank = line.find(' ');
            if (line.starts_with("argument "))
                arguments.push_back(line);
            else
                facts[line.substr(0, blank)] = line.substr(blank + 1);
        }
        std::vector<std::string> seen = arguments;
        seen.push_back("extra " + facts["extra"]);
        EXPECT_EQ(seen, c.expectedLines);
        EXPECT_EQ(facts["folder"], m_home);
        EXPECT_EQ(facts["stdin"], "/dev/null");
        // In a session of its own the application is not reached by the hangup or interrupt of the
        // terminal the tests run in.
        EXPECT_NE(facts["session"], std::to_string(::getsid(0)));
        EXPECT_NE(facts["parent"], std::to_string(::getpid()));
    }
}

TEST_F(WorkspaceGioTest, TerminateEndsTheApplicationAndItsEndIsPostedOnce)
{
    // Registered before the launch, so the whole life of the process is observed.
    auto recorder = observeEnds();
    auto launched = launch(makeStandIn());
    ASSERT_TRUE(launched);
    ASSERT_EQ(runningPids(m_identifier).size(), 1u);

    // Ended through a freshly listed object rather than the one launch() returned; the last check
    // then shows that the older object notices the end as well.
    auto running = m_workspace.runningApplicationsWithBundleIdentifier(m_identifier);
    EXPECT_TRUE(running.front()->terminate());
    ASSERT_TRUE(runMainLoopUntil([&] { return recorder->count(m_identifier) > 0; }));
    // A second notification that is already due is delivered here, so the count below can tell
    // once from twice.
    drainMainLoop();

    EXPECT_EQ(recorder->count(m_identifier), 1);
    // The wait above made sure there is a match, so this is a valid index, and it fits
    // applications as well.
    auto ended = std::find(recorder->ended.begin(), recorder->ended.end(), m_identifier) - recorder->ended.begin();
    auto endedApplication = std::dynamic_pointer_cast<RunningApplicationLinux>(recorder->applications[static_cast<std::size_t>(ended)]);
    ASSERT_TRUE(endedApplication);
    EXPECT_EQ(endedApplication->processIdentifier(), launched->processIdentifier());
    EXPECT_EQ(endedApplication->bundleURL(), launched->bundleURL());
    EXPECT_TRUE(runningPids(m_identifier).empty());
    // The process is gone: asking it again sends nothing.
    EXPECT_FALSE(launched->terminate());
}

// Keeps the main loop (and so the watcher's rescans and pidfds) running for a while.
void runMainLoopFor(int milliseconds, const std::function<void()>& eachTurn = {})
{
    // The clock counts microseconds, so 1500 ms become 1500000.
    const gint64 end = g_get_monotonic_time() + milliseconds * 1000;
    // The ten-second limit of runMainLoopUntil() holds here too, so a longer span would be cut
    // short. eachTurn runs at every check, including a last one after the time is up.
    runMainLoopUntil([&] {
        if (eachTurn)
            eachTurn();
        return g_get_monotonic_time() >= end;
    });
}

// Counts line ends, so a last line still without one is left out, and a missing file gives 0.
int lineCount(const std::string& path)
{
    const std::string text = readText(path);
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// An application that forks workers is one application: the workers' ends are not its end,
// they are never listed, and its own end is reported once.
TEST_F(WorkspaceGioTest, WorkersComingAndGoingAreNotTheApplicationsEnd)
{
    auto recorder = observeEnds();
    const std::string workers = m_folder / "workers";
    auto launched = launchStandInWith("QUILLARK_STANDIN_WORKERS", "workers");
    ASSERT_TRUE(launched);
    // Sampling starts only once the file shows activity from the workers; listings taken earlier
    // would say nothing about them.
    ASSERT_TRUE(runMainLoopUntil([&] { return lineCount(workers) >= 3; }));

    // Equal listings collapse in the set, so a single element at the end means that every sample
    // showed the main process and nothing else.
    std::set<std::vector<pid_t>> listings;
    runMainLoopFor(1500, [&] { listings.insert(runningPids(m_identifier)); });
    EXPECT_GE(lineCount(workers), 10);
    EXPECT_EQ(listings, (std::set<std::vector<pid_t>> {{launched->processIdentifier()}}));
    EXPECT_EQ(recorder->count(m_identifier), 0);

    // Its end is the end of the main process, while workers may still run.
    EXPECT_TRUE(launched->terminate());
    ASSERT_TRUE(runMainLoopUntil([&] { return recorder->count(m_identifier) > 0; }));
    // Draining alone would not wait for a later rescan. This leaves time for a wrong second report
    // before the count is checked.
    runMainLoopFor(600);
    EXPECT_EQ(recorder->count(m_identifier), 1);
    auto ended = recorder->last(m_identifier);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->processIdentifier(), launched->processIdentifier());
    EXPECT_TRUE(runningPids(m_identifier).empty());
}

// An updater renames or moves the bundle while the application runs: it still runs, with the
// bundle it was found in, until its process ends.
TEST_F(WorkspaceGioTest, ABundleRenamedWhileItRunsIsNotTheApplicationsEnd)
{
    const std::string bundle = makeStandIn();
    // The first name still ends in .app and so is a bundle at another path; the second does not,
    // so the running executable no longer lies in any bundle.
    const struct {
        const char* name;
        std::string renamedTo;
    } cases[] = {
        {"another bundle name", m_home + "/Quillark 2.app"},
        {"a name that is no bundle's", m_home + "/Quillark.app.old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder in each round, so its count starts at 0 and the end from the round before
        // is not in it.
        auto recorder = observeEnds();
        auto launched = launch(bundle);
        ASSERT_TRUE(launched);
        // Lets the main loop run while the bundle still has its old name, before the rename.
        runMainLoopFor(100);

        std::filesystem::rename(bundle, c.renamedTo);
        // A wrongly detected end would be posted only while the main loop runs, so it has to run
        // here for the zero below to mean anything.
        runMainLoopFor(1200);
        EXPECT_EQ(recorder->count(m_identifier), 0);
        EXPECT_EQ(runningPids(m_identifier), (std::vector<pid_t> {launched->processIdentifier()}));

        EXPECT_TRUE(launched->terminate());
        ASSERT_TRUE(runMainLoopUntil([&] { return recorder->count(m_identifier) > 0; }));
        runMainLoopFor(600);
        EXPECT_EQ(recorder->count(m_identifier), 1);
        ASSERT_TRUE(recorder->last(m_identifier));
        // The folder has its new name at this point, but the ended application must still give the
        // path it was launched from.
        EXPECT_EQ(recorder->last(m_identifier)->bundleURL(), bundleURL(bundle));
        EXPECT_TRUE(runningPids(m_identifier).empty());
        m_workspace.notificationCenter().removeObserver(*recorder);
        // Put back so the next round can launch the same path.
        std::filesystem::rename(c.renamedTo, bundle);
    }
}

TEST_F(WorkspaceGioTest, AnApplicationThatDeclinesToQuitKeepsRunningUntilItEnds)
{
    auto recorder = observeEnds();
    const std::string declined = m_folder / "declined";
    auto launched = launchStandInWith("QUILLARK_STANDIN_DECLINE_TERM", "declined");
    ASSERT_TRUE(launched);
    ASSERT_TRUE(runMainLoopUntil([&] { return fileExists(m_folder / "report"); }));

    // True says that the request was sent, not that the application ended: this one declines and
    // stays listed.
    EXPECT_TRUE(launched->terminate());
    ASSERT_TRUE(runMainLoopUntil([&] { return readText(declined) == "declined\n"; }));
    drainMainLoop();
    EXPECT_EQ(runningPids(m_identifier), (std::vector<pid_t> {launched->processIdentifier()}));
    EXPECT_EQ(recorder->count(m_identifier), 0);

    // SIGKILL cannot be caught or declined, so this ends the process for certain.
    ASSERT_TRUE(ProcessTableLinux::sendSignal(launched->processIdentifier(), launched->startTime(), SIGKILL));
    ASSERT_TRUE(runMainLoopUntil([&] { return recorder->count(m_identifier) > 0; }));
    drainMainLoop();
    EXPECT_EQ(recorder->count(m_identifier), 1);
}

TEST_F(WorkspaceGioTest, RemovedAndGoneObserversHearNothing)
{
    // The control: its entry proves that the end was posted, without which the silence of the
    // other two would prove nothing.
    auto kept = observeEnds();
    auto removed = observeEnds();
    m_workspace.notificationCenter().removeObserver(*removed);
    // The count lives outside the observer, which is destroyed at the end of the block. The
    // callback shares the count but holds no reference to the observer.
    auto goneCalls = std::make_shared<int>(0);
    {
        auto gone = std::make_shared<EndRecorder>();
        m_workspace.notificationCenter().addObserver(gone,
            [goneCalls](Object&, const Notification&) { ++*goneCalls; },
            platform::WorkspaceDidTerminateApplicationNotification, nullptr);
    }

    auto launched = launch(makeStandIn());
    ASSERT_TRUE(launched);
    EXPECT_TRUE(launched->terminate());
    ASSERT_TRUE(runMainLoopUntil([&] { return kept->count(m_identifier) > 0; }));
    drainMainLoop();

    EXPECT_TRUE(removed->ended.empty());
    EXPECT_EQ(*goneCalls, 0);
}

TEST_F(WorkspaceGioTest, AnInstanceRunningBeforeTheRegistrationIsWatchedToo)
{
    auto launched = launch(makeStandIn());
    ASSERT_TRUE(launched);
    // Registered after the launch, unlike in the other tests: registering has to take in
    // applications that already run, not just later launches.
    auto recorder = observeEnds();

    EXPECT_TRUE(launched->terminate());
    ASSERT_TRUE(runMainLoopUntil([&] { return recorder->count(m_identifier) > 0; }));
    drainMainLoop();
    EXPECT_EQ(recorder->count(m_identifier), 1);
}

struct LaunchFailure {
    const char* name;
    // A function, because the bundle can be made only once the fixture has set up its folder. It
    // takes the base fixture, as the derived one is declared further down; cases that need the
    // derived one cast to it.
    std::function<std::string(WorkspaceGioTest&)> makeURL;  // the URL text to launch
    const char* domain;
    int code;
};

// Members of the base fixture are protected and cannot be reached through a reference to it, so
// what the case functions need from an instance is made public here.
class WorkspaceGioLaunchFailureTest : public WorkspaceGioTest {
public:
    // Gives text rather than a Url, because the test also searches the error description for
    // exactly this text.
    std::string bundleText(const std::string& name, std::optional<std::string> executable, bool copyStandIn = true)
    {
        return bundleURL(makeBundle(name, m_identifier, std::move(executable), copyStandIn)).absoluteString();
    }
    testsupport::TemporaryFolder& folder() { return m_folder; }
    const std::string& home() const { return m_home; }
};

TEST_F(WorkspaceGioLaunchFailureTest, FailuresNameTheURLAndLaunchNothing)
{
    // The domain tells the stages apart: a URL, folder or Info.plist that does not fit gives
    // NSCocoaErrorDomain, while an executable that is missing or may not be run gives
    // NSPOSIXErrorDomain with the errno value as code.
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
             // Making the bundle first creates the MacOS folder, and leaving out the copy keeps
             // the name free for the file written next.
             const std::string url = self.bundleText("Plain", "Quillark", false);
             self.folder().writeFile("Plain.app/Contents/MacOS/Quillark", "not a program\n");
             // No execute bit for anyone: Linux then refuses to run the file even for root, so the
             // case does not depend on who runs the tests.
             self.folder().setMode("Plain.app/Contents/MacOS/Quillark", 0644);
             return url;
         }, "NSPOSIXErrorDomain", EACCES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.makeURL(*this);
        auto url = Url::URLWithString(text);
        // Every text, even the https one, has to parse, so that the failure comes from the launch
        // and not from building the URL.
        ASSERT_TRUE(url);
        std::optional<platform::Error> error;
        auto launched = m_workspace.launchApplicationAtURL(*url, platform::WorkspaceLaunchAsync, nullptr, &error);
        EXPECT_FALSE(launched);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, c.domain);
        EXPECT_EQ(error->code, c.code);
        EXPECT_NE(error->localizedDescription.find(text), std::string::npos) << error->localizedDescription;
    }
    // One query covers all bundles made by bundleText(), since they share m_identifier.
    EXPECT_TRUE(runningPids(m_identifier).empty());
}

TEST_F(WorkspaceGioTest, MalformedConfigurationIsRefused)
{
    // A bundle that could be launched as it is, so a refusal below can come only from the
    // configuration.
    const std::string bundle = makeStandIn();
    // In order: arguments that are no list, a list with a number in it, a variable name with an
    // equals sign, and a value that is no text. In an environment block, the name A=B with value c
    // would read as A with value B=c.
    const PlistDict cases[] = {
        {{ApplicationLauncherLinux::ArgumentsKey, "--not-a-list"}},
        {{ApplicationLauncherLinux::ArgumentsKey, PlistArray {"ok", 7}}},
        {{ApplicationLauncherLinux::EnvironmentKey, PlistDict {{"A=B", "c"}}}},
        {{ApplicationLauncherLinux::EnvironmentKey, PlistDict {{"NUMBER", 1}}}},
    };
    for (const auto& configuration : cases) {
        std::optional<platform::Error> error;
        EXPECT_FALSE(m_workspace.launchApplicationAtURL(bundleURL(bundle), platform::WorkspaceLaunchAsync, &configuration, &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, "NSPOSIXErrorDomain");
        EXPECT_EQ(error->code, EINVAL);
    }
    // A refusal must come before anything is started, not after.
    EXPECT_TRUE(runningPids(m_identifier).empty());
}

}  // namespace
