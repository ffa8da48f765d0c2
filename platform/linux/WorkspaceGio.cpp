/*
 * Opens URLs and files through GIO and keeps account of the opens still under way, beside finding
 * and launching applications through the watcher. beginOpen enters an open in the shared map
 * before its launch starts; GIO's completion callback then reaches Open::finished, which logs a
 * failure, removes the entry and frees the Open. finishPendingOpens turns the main loop until that
 * map is empty or time runs out. These callbacks need a running GLib main loop.
 */
#include "WorkspaceGio.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <platform/Log.h>
#include <platform/Notification.h>

#include "ApplicationLauncherLinux.h"
#include "DocumentPortalGio.h"
#include "ProcessTableLinux.h"
#include "SynchronousWaitGLib.h"

namespace platform::linux_backend {

namespace {

// With the display's launch context the opened application may take the focus.
GAppLaunchContext* displayLaunchContext()
{
    // Without a display the context is null, and the launch goes ahead without one.
    GdkDisplay* display = gdk_display_get_default();
    return display ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)) : nullptr;
}

void logCannotOpen(const std::string& what, GError* error)
{
    log("cannot open " + what + " with its default application: " + (error ? error->message : "unknown error"));
}

}  // namespace

// One open from the request until GIO reports its launch finished.
struct WorkspaceGio::Open {
    std::shared_ptr<PendingOpens> pending;
    unsigned id;
    std::string what;  // the URI or path, for the log

    // Takes over error, which may be null, and ends the object: it must run once for an Open, and
    // nothing may touch the Open afterwards.
    void finished(bool launched, GError* error)
    {
        if (!launched)
            logCannotOpen(what, error);
        g_clear_error(&error);
        pending->erase(id);
        delete this;
    }

    static void launchedDefault(GObject*, GAsyncResult* result, gpointer data)
    {
        GError* error = nullptr;
        const bool launched = g_app_info_launch_default_for_uri_finish(result, &error);
        static_cast<Open*>(data)->finished(launched, error);
    }

    static void launchedApplication(GObject* source, GAsyncResult* result, gpointer data)
    {
        GError* error = nullptr;
        const bool launched = g_app_info_launch_uris_finish(G_APP_INFO(source), result, &error);
        static_cast<Open*>(data)->finished(launched, error);
    }
};

// The caller must pass the result to exactly one completion callback, which frees it. Ids keep two
// opens of the same path apart in the map.
WorkspaceGio::Open* WorkspaceGio::beginOpen(const std::string& what)
{
    const unsigned id = m_nextOpen++;
    m_pendingOpens->emplace(id, what);
    return new Open {m_pendingOpens, id, what};
}

WorkspaceGio::WorkspaceGio()
    : m_watcher(
          [this] { return m_notificationCenter.hasObserversFor(WorkspaceDidTerminateApplicationNotification); },
          [this](const std::shared_ptr<RunningApplicationLinux>& application) {
              Notification notification;
              notification.name = WorkspaceDidTerminateApplicationNotification;
              notification.userInfo = Notification::UserInfo {{WorkspaceApplicationKey, application}};
              m_notificationCenter.postNotification(notification);
          })
{
    m_notificationCenter.setRegistrationsChanged([this] { m_watcher.refresh(); });
}

bool WorkspaceGio::openURL(const Url& url)
{
    const std::string uri = url.absoluteString();
    GAppLaunchContext* context = displayLaunchContext();
    // The answer comes later, so a URI without a default application still returns true here, and
    // the failure appears in the log from Open::finished.
    g_app_info_launch_default_for_uri_async(uri.c_str(), context, nullptr, Open::launchedDefault, beginOpen(uri));
    if (context)
        g_object_unref(context);
    return true;
}

bool WorkspaceGio::openFile(const std::string& path)
{
    // The file's content type picks the application; GIO looks it up from the file.
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    // This lookup is synchronous, so a file without an application fails before any pending entry
    // exists.
    GAppInfo* application = g_file_query_default_handler(file, nullptr, &error);
    g_object_unref(file);
    if (!application) {
        logCannotOpen(path, error);
        g_clear_error(&error);
        return false;
    }
    Open* open = beginOpen(path);
    // Must run exactly once: it gives up the application reference and hands open to GIO. It
    // captures by value because the portal's answer may come after openFile has returned.
    auto launch = [application, open](const std::string& openedPath) {
        GFile* opened = g_file_new_for_path(openedPath.c_str());
        char* uri = g_file_get_uri(opened);
        GList uris {uri, nullptr, nullptr};
        GAppLaunchContext* context = displayLaunchContext();
        g_app_info_launch_uris_async(application, &uris, context, nullptr, Open::launchedApplication, open);
        if (context)
            g_object_unref(context);
        g_free(uri);
        g_object_unref(opened);
        g_object_unref(application);
    };
    // A confined application cannot read our folders: it gets the file through the portal.
    if (auto confined = DocumentPortalGio::confinedApplicationId(application)) {
        // The open already counts as pending during the export. If the export gives no path, the
        // original one is tried, and the launch result settles the open.
        DocumentPortalGio::exportFile(path, *confined, [launch, path](std::optional<std::string> exported) {
            launch(exported.value_or(path));
        });
    } else {
        launch(path);
    }
    return true;
}

void WorkspaceGio::finishPendingOpens(std::chrono::milliseconds bound)
{
    if (m_pendingOpens->empty())
        return;
    // The loop turns for GIO's answers; requests, window closes and page reports wait, and
    // with the process about to end they never come.
    SynchronousWaitGLib wait;
    bool late = false;
    // The iteration below blocks until a source is ready, so this timer also wakes the loop when
    // no answer comes.
    const guint timer = g_timeout_add(static_cast<guint>(bound.count()), [](gpointer data) -> gboolean {
        *static_cast<bool*>(data) = true;
        return G_SOURCE_REMOVE;
    }, &late);
    while (!m_pendingOpens->empty() && !late)
        g_main_context_iteration(nullptr, TRUE);
    // A timer that fired has removed itself. One that has not must go now, because it points at
    // the local variable late.
    if (!late)
        g_source_remove(timer);
    if (m_pendingOpens->empty())
        return;
    std::string names;
    for (const auto& [id, what] : *m_pendingOpens)
        names += (names.empty() ? "" : ", ") + what;
    // The cast drops fractions: 10000 ms prints as 10 s, 1500 ms as 1 s.
    log("quitting before the default application confirmed the open of " + names + " (no answer within "
        + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(bound).count()) + " s)");
}

std::vector<std::shared_ptr<RunningApplication>> WorkspaceGio::runningApplicationsWithBundleIdentifier(
    const std::string& bundleIdentifier)
{
    std::vector<std::shared_ptr<RunningApplication>> found;
    // Filtering keeps the watcher's order, on which the oldest-first result rests.
    for (auto& application : m_watcher.runningApplications()) {
        if (application->bundleIdentifier() == bundleIdentifier)
            found.push_back(std::move(application));
    }
    return found;
}

std::shared_ptr<RunningApplication> WorkspaceGio::launchApplicationAtURL(
    const Url& url, std::uint32_t, const PlistDict* configuration, std::optional<Error>* error)
{
    // Gives the launcher the first listed application of a bundle path, or null when none runs
    // from it.
    auto runningFrom = [this](const std::string& bundlePath) -> std::shared_ptr<RunningApplicationLinux> {
        for (auto& application : m_watcher.runningApplications()) {
            if (application->bundlePath() == bundlePath)
                return application;
        }
        return nullptr;
    };
    auto launched = ApplicationLauncherLinux::launch(url, configuration, error, runningFrom);
    // A null result goes back to the caller without reaching the watcher.
    if (launched)
        m_watcher.addLaunched(launched);
    return launched;
}

}  // namespace platform::linux_backend
