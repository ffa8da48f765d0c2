/*
 * Exports a file through a chain of asynchronous session bus calls: connect, ask for the mount
 * point, add the file, then build the document's path from the answers. One heap-allocated Export
 * travels along as user data, and each step either starts the next or ends in finish, which frees
 * it and calls done. A missing bus or portal ends without a path and without a log line, while
 * other failures pass through fail, which logs first. Reading an application's confinement from
 * its desktop entry is separate from this chain.
 */
#include "DocumentPortalGio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <gio/gdesktopappinfo.h>
#include <gio/gunixfdlist.h>

#include <platform/Log.h>
#include <platform/Paths.h>

namespace platform::linux_backend {

namespace {

constexpr const char* PortalName = "org.freedesktop.portal.Documents";
constexpr const char* PortalPath = "/org/freedesktop/portal/documents";
constexpr const char* PortalInterface = "org.freedesktop.portal.Documents";
// AddFull flag: the same file exported again keeps its document, so runs do not pile them up.
constexpr guint32 ReuseExisting = 1;

std::string desktopEntryString(GDesktopAppInfo* entry, const char* key)
{
    // Gives an allocated copy, or null for a missing key, so a missing key and an empty value look
    // the same to the caller.
    char* value = g_desktop_app_info_get_string(entry, key);
    std::string text = value ? value : "";
    g_free(value);
    return text;
}

// One export on its way through the bus, the mount point and AddFull; freed by finish.
struct Export {
    std::string path;
    std::string applicationId;
    std::function<void(std::optional<std::string>)> done;
    GDBusConnection* bus = nullptr;
    std::string mountPoint;
};

void finish(Export* exporting, std::optional<std::string> documentPath)
{
    // Moved out first because the Export is deleted before done runs. Callers must not touch
    // exporting after this call.
    auto done = std::move(exporting->done);
    if (exporting->bus)
        g_object_unref(exporting->bus);
    delete exporting;
    done(std::move(documentPath));
}

void fail(Export* exporting, const std::string& reason)
{
    log("cannot hand " + exporting->path + " to the confined application " + exporting->applicationId
        + " through the document portal, so it is opened where it lies: " + reason);
    finish(exporting, std::nullopt);
}

std::string takeMessage(GError* error)
{
    // Copies the text and frees the error, so the caller's own pointer is dangling afterwards.
    std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    return message;
}

bool isMissingService(const GError* error)
{
    return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN)
        || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
}

void added(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* exporting = static_cast<Export*>(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_finish(G_DBUS_CONNECTION(source), nullptr, result, &error);
    if (!reply)
        return fail(exporting, takeMessage(error));
    const gchar** documentIds = nullptr;
    GVariant* extra = nullptr;
    // The format "^a&s" allocates only the array; the strings still belong to reply. So the array
    // alone is freed, and the id is copied before reply is released.
    g_variant_get(reply, "(^a&s@a{sv})", &documentIds, &extra);
    const std::string documentId = documentIds && documentIds[0] ? documentIds[0] : "";
    g_free(documentIds);
    g_variant_unref(extra);
    g_variant_unref(reply);
    if (documentId.empty())
        return fail(exporting, "the portal named no document");
    // With mount point /run/user/1000/doc, id ab12 and file /tmp/page.html the result is
    // /run/user/1000/doc/ab12/page.html.
    std::string documentPath = Paths::stringByAppendingPathComponent(
        Paths::stringByAppendingPathComponent(exporting->mountPoint, documentId), Paths::lastPathComponent(exporting->path));
    finish(exporting, std::move(documentPath));
}

void mounted(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* exporting = static_cast<Export*>(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (!reply) {
        // No portal on this bus is an ordinary situation, so it ends quietly; other errors are
        // logged.
        if (isMissingService(error)) {
            g_clear_error(&error);
            return finish(exporting, std::nullopt);
        }
        return fail(exporting, takeMessage(error));
    }
    const gchar* mountPoint = nullptr;
    // The pointer reaches into reply, so the path is copied before the unref.
    g_variant_get(reply, "(^&ay)", &mountPoint);
    exporting->mountPoint = mountPoint ? mountPoint : "";
    g_variant_unref(reply);
    if (exporting->mountPoint.empty())
        return fail(exporting, "the portal named no mount point");

    // The portal takes the file by a descriptor that only names it.
    int fd = ::open(exporting->path.c_str(), O_PATH | O_CLOEXEC);
    // A file that is gone by now ends the export here, with the system's reason in the log.
    if (fd < 0)
        return fail(exporting, std::strerror(errno));
    GUnixFDList* descriptors = g_unix_fd_list_new_from_array(&fd, 1);  // owns fd from here
    // An index into the descriptor list, not a descriptor number: 0 picks its first and only
    // entry.
    const gint32 handle = 0;
    const char* permissions[] = {"read", nullptr};
    // The parameters are, in order, the array of handles, the flags, the application id and the
    // null-terminated list of permissions. The new variant is floating, and the call below takes
    // it over.
    GVariant* parameters = g_variant_new("(@ahus^as)",
        g_variant_new_fixed_array(G_VARIANT_TYPE_HANDLE, &handle, 1, sizeof handle), ReuseExisting,
        exporting->applicationId.c_str(), permissions);
    g_dbus_connection_call_with_unix_fd_list(exporting->bus, PortalName, PortalPath, PortalInterface, "AddFull",
        parameters, G_VARIANT_TYPE("(asa{sv})"), G_DBUS_CALL_FLAGS_NONE, -1, descriptors, nullptr, added, exporting);
    // The call holds its own reference to the list, so the descriptor stays open until the message
    // is done with it.
    g_object_unref(descriptors);
}

void connected(GObject*, GAsyncResult* result, gpointer data)
{
    auto* exporting = static_cast<Export*>(data);
    GError* error = nullptr;
    exporting->bus = g_bus_get_finish(result, &error);
    if (!exporting->bus) {
        // No session bus, so no portal either.
        g_clear_error(&error);
        return finish(exporting, std::nullopt);
    }
    g_dbus_connection_call(exporting->bus, PortalName, PortalPath, PortalInterface, "GetMountPoint", nullptr,
        G_VARIANT_TYPE("(ay)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, mounted, exporting);
}

}  // namespace

std::optional<std::string> DocumentPortalGio::confinedApplicationId(GAppInfo* application)
{
    // Other kinds of GAppInfo have no desktop entry to read keys from, so they count as
    // unconfined.
    if (!application || !G_IS_DESKTOP_APP_INFO(application))
        return std::nullopt;
    GDesktopAppInfo* entry = G_DESKTOP_APP_INFO(application);
    // The snap key is tried first and wins if both are present: the value "viewer" gives
    // "snap.viewer".
    if (std::string snap = desktopEntryString(entry, "X-SnapInstanceName"); !snap.empty())
        return "snap." + snap;
    if (std::string flatpak = desktopEntryString(entry, "X-Flatpak"); !flatpak.empty())
        return flatpak;
    return std::nullopt;
}

void DocumentPortalGio::exportFile(const std::string& path, const std::string& applicationId,
    std::function<void(std::optional<std::string>)> done)
{
    // Path and id are copied, since the caller's strings may be gone before the bus answers.
    auto* exporting = new Export {path, applicationId, std::move(done), nullptr, {}};
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, connected, exporting);
}

}  // namespace platform::linux_backend
