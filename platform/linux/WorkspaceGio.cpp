#include "WorkspaceGio.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <platform/Log.h>

#include "Unavailable.h"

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

NotificationCenter& WorkspaceGio::notificationCenter()
{
    unavailable("Workspace::notificationCenter");
}

std::vector<std::shared_ptr<RunningApplication>> WorkspaceGio::runningApplicationsWithBundleIdentifier(const std::string&)
{
    unavailable("Workspace::runningApplicationsWithBundleIdentifier");
}

std::shared_ptr<RunningApplication> WorkspaceGio::launchApplicationAtURL(
    const Url&, std::uint32_t, const PlistDict*, std::optional<Error>*)
{
    unavailable("Workspace::launchApplicationAtURL");
}

}  // namespace platform::linux_backend
