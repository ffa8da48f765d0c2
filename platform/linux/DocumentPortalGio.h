#pragma once

#include <functional>
#include <optional>
#include <string>

#include <gio/gio.h>

namespace platform::linux_backend {

// Hands files to confined applications (snaps, Flatpaks), which see neither /tmp nor the rest
// of $XDG_RUNTIME_DIR, through the document portal (org.freedesktop.portal.Documents on the
// session bus): the file stays where it is, and the application reads it below the portal's
// mount point.
class DocumentPortalGio {
public:
    // The id under which the portal knows the application: "snap.<name>" for a desktop entry
    // with X-SnapInstanceName, the X-Flatpak value as given; nothing for an unconfined one.
    static std::optional<std::string> confinedApplicationId(GAppInfo* application);

    // Exports the file at path, read-only, for applicationId. done runs on the main loop with
    // the document's path below the mount point, or with nothing: silently where no portal
    // runs, after one log line where the export failed. The file must exist.
    static void exportFile(const std::string& path, const std::string& applicationId,
        std::function<void(std::optional<std::string>)> done);
};

}  // namespace platform::linux_backend
