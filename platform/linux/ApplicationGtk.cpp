#include "ApplicationGtk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <gtk/gtk.h>

#include <platform/Log.h>
#include <platform/Paths.h>

#include "AlertWindowGtk.h"
#include "SynchronousWaitGLib.h"
#include "WindowGtk.h"

namespace platform::linux_backend {

namespace {

bool existsAt(const std::string& path)
{
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// GApplication would take "--", "--gapplication-service" and the like as its own options; here
// every argument is a request, so the command line goes to the primary instance unparsed.
gboolean passCommandLineUnparsed(GApplication*, gchar***, int*)
{
    return FALSE;
}

GType requestApplicationType()
{
    static const GType type = g_type_register_static_simple(G_TYPE_APPLICATION, "PlatformRequestApplication",
        sizeof(GApplicationClass),
        [](gpointer klass, gpointer) { G_APPLICATION_CLASS(klass)->local_command_line = passCommandLineUnparsed; },
        sizeof(GApplication), nullptr, GTypeFlags(0));
    return type;
}

}  // namespace

ApplicationGtk::ApplicationGtk(const std::string& applicationId, int argc, char** argv)
    : m_application(G_APPLICATION(g_object_new(requestApplicationType(),
          "application-id", g_application_id_is_valid(applicationId.c_str()) ? applicationId.c_str() : nullptr,
          "flags", G_APPLICATION_HANDLES_COMMAND_LINE, nullptr)))
    , m_argc(argc)
    , m_argv(argv)
{
    g_signal_connect(m_application, "startup", G_CALLBACK(onStartup), this);
    g_signal_connect(m_application, "command-line", G_CALLBACK(onCommandLine), this);
}

ApplicationGtk::~ApplicationGtk()
{
    if (m_deliverySource)
        g_source_remove(m_deliverySource);
    g_signal_handlers_disconnect_by_data(m_application, this);
    g_object_unref(m_application);
}

// Must come before run, since GApplication's flags cannot change once it is registered.
void ApplicationGtk::setNonUnique()
{
    g_application_set_flags(m_application, static_cast<GApplicationFlags>(
        g_application_get_flags(m_application) | G_APPLICATION_NON_UNIQUE));
}

void ApplicationGtk::run()
{
    g_application_run(m_application, m_argc, m_argv);
}

void ApplicationGtk::terminate(const std::shared_ptr<Object>&)
{
    // The program is done for the user: its windows go at once, and no page is drawn again
    // while the work that must finish before the exit (pending opens) still runs.
    for (const auto& weak : m_windows) {
        if (auto window = weak.lock())
            gtk_widget_hide(GTK_WIDGET(window->gtkWindow()));
    }
    if (m_beforeExit)
        m_beforeExit();
    // The web processes end by themselves when our connection to them closes.
    std::fflush(nullptr);
    ::_exit(0);
}

void ApplicationGtk::onStartup(GApplication* application, gpointer)
{
    // Only the primary instance gets here; it needs the display, a forwarding one does not.
    if (!gtk_init_check(nullptr, nullptr)) {
        log("cannot open the display, so no window can be shown; quitting");
        std::fflush(nullptr);
        ::_exit(1);
    }
    // Without a request the launcher shows nothing and keeps running.
    g_application_hold(application);
}

int ApplicationGtk::onCommandLine(GApplication*, GApplicationCommandLine* commandLine, gpointer self)
{
    auto* app = static_cast<ApplicationGtk*>(self);
    int argc = 0;
    char** argv = g_application_command_line_get_arguments(commandLine, &argc);
    const bool remote = g_application_command_line_get_is_remote(commandLine);
    const char* folder = g_application_command_line_get_cwd(commandLine);
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        app->m_pendingRequests.push_back(remote && folder ? resolveRemoteArgument(argument, folder) : argument);
    }
    g_strfreev(argv);
    // A nonzero m_deliverySource means a source is already draining the queue, and it will reach
    // these entries too.
    if (!app->m_pendingRequests.empty() && !app->m_deliverySource)
        app->m_deliverySource = g_idle_add(deliverNextRequest, app);
    return 0;
}

// With the folder "/tmp/a", "b.txt" becomes "/tmp/a/b.txt" if it exists there or relative to this
// process's own folder; absolute and empty arguments pass unchanged.
std::string ApplicationGtk::resolveRemoteArgument(const std::string& argument, const std::string& remoteFolder)
{
    if (argument.empty() || argument.front() == '/')
        return argument;
    const std::string joined = Paths::stringByAppendingPathComponent(remoteFolder, argument);
    // A name that exists in neither folder ("123", say) stays as it was given.
    return existsAt(joined) || existsAt(argument) ? joined : argument;
}

gboolean ApplicationGtk::deliverNextRequest(gpointer self)
{
    auto* app = static_cast<ApplicationGtk*>(self);
    if (app->m_pendingRequests.empty()) {
        app->m_deliverySource = 0;
        return G_SOURCE_REMOVE;
    }
    if (SynchronousWaitGLib::inProgress()) {
        // Delivered once the wait (a script call's, say) has ended, unless the program has.
        app->m_deliverySource = 0;
        std::weak_ptr<void> alive = app->m_alive;
        SynchronousWaitGLib::runWhenNone([app, alive] {
            if (!alive.expired() && !app->m_pendingRequests.empty() && !app->m_deliverySource)
                app->m_deliverySource = g_idle_add(deliverNextRequest, app);
        });
        return G_SOURCE_REMOVE;
    }
    std::string request = std::move(app->m_pendingRequests.front());
    app->m_pendingRequests.pop_front();
    if (auto delegate = app->m_delegate.lock())
        delegate->applicationOpenFile(*app, request);
    if (app->m_pendingRequests.empty()) {
        app->m_deliverySource = 0;
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

std::shared_ptr<WindowGtk> ApplicationGtk::makeWindow(const PlistDict& properties)
{
    auto window = std::make_shared<WindowGtk>(properties, [this] { windowClosed(); });
    m_windows.push_back(window);
    return window;
}

void ApplicationGtk::windowClosed()
{
    for (const auto& weak : m_windows) {
        if (auto window = weak.lock(); window && window->isOpen())
            return;
    }
    terminate(nullptr);
}

// Prefers the active window, else the open one made last: with A, B and C open and none active the
// result is C. Empty when none is open.
std::shared_ptr<Window> ApplicationGtk::mainWindow()
{
    std::shared_ptr<WindowGtk> lastOpen;
    for (const auto& weak : m_windows) {
        auto window = weak.lock();
        if (!window || !window->isOpen())
            continue;
        if (window->isActive())
            return window;
        lastOpen = window;
    }
    return lastOpen;
}

void ApplicationGtk::endSheet(const std::shared_ptr<Window>& sheet)
{
    // Sheets here are alerts; any other window has no sheet of its own to end.
    if (auto alertWindow = std::dynamic_pointer_cast<AlertWindowGtk>(sheet))
        alertWindow->endSheet();
}

}  // namespace platform::linux_backend
