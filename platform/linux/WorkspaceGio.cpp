#include "WorkspaceGio.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <platform/Log.h>
#include <platform/Notification.h>

#include "ApplicationLauncherLinux.h"
#include "ProcessTableLinux.h"

namespace platform::linux_backend {

namespace {

bool launchDefaultForUri(const std::string& uri)
{
    // With the display's launch context the opened application may take the focus.
    GAppLaunchContext* context = nullptr;
    if (GdkDisplay* display = gdk_display_get_default())
        context = G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display));
    GError* error = nullptr;
    const bool launched = g_app_info_launch_default_for_uri(uri.c_str(), context, &error);
    if (context)
        g_object_unref(context);
    if (launched)
        return true;
    log("cannot open " + uri + " with its default application: " + (error ? error->message : "unknown error"));
    g_clear_error(&error);
    return false;
}

}  // namespace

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
    return launchDefaultForUri(url.absoluteString());
}

bool WorkspaceGio::openFile(const std::string& path)
{
    // The file's content type picks the application; GIO looks it up from the file URI.
    GFile* file = g_file_new_for_path(path.c_str());
    char* uri = g_file_get_uri(file);
    const bool opened = launchDefaultForUri(uri);
    g_free(uri);
    g_object_unref(file);
    return opened;
}

std::vector<std::shared_ptr<RunningApplication>> WorkspaceGio::runningApplicationsWithBundleIdentifier(
    const std::string& bundleIdentifier)
{
    std::vector<std::shared_ptr<RunningApplication>> found;
    for (auto& application : m_watcher.runningApplications()) {
        if (application->bundleIdentifier() == bundleIdentifier)
            found.push_back(std::move(application));
    }
    return found;
}

std::shared_ptr<RunningApplication> WorkspaceGio::launchApplicationAtURL(
    const Url& url, std::uint32_t, const PlistDict* configuration, std::optional<Error>* error)
{
    auto runningFrom = [this](const std::string& bundlePath) -> std::shared_ptr<RunningApplicationLinux> {
        for (auto& application : m_watcher.runningApplications()) {
            if (application->bundlePath() == bundlePath)
                return application;
        }
        return nullptr;
    };
    auto launched = ApplicationLauncherLinux::launch(url, configuration, error, runningFrom);
    if (launched)
        m_watcher.addLaunched(launched);
    return launched;
}

}  // namespace platform::linux_backend
