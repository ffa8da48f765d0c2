/*
 * Writes small desktop entries, loads them through GIO and checks the id derived from their keys:
 * "snap." plus the instance name, the Flatpak id unchanged, or none when the keys are absent or
 * empty.
 */
#include <gtest/gtest.h>

#include <gio/gdesktopappinfo.h>

#include <optional>
#include <string>

#include "TemporaryFolder.h"
#include "linux/DocumentPortalGio.h"

using platform::linux_backend::DocumentPortalGio;

namespace {

TEST(DocumentPortalGio, ConfinedApplicationsAreKnownByTheirDesktopEntry)
{
    const struct {
        const char* what;
        const char* keys;  // further lines of the desktop entry
        std::optional<std::string> applicationId;
    } cases[] = {
        {"a snap", "X-SnapInstanceName=firefox\n", "snap.firefox"},
        {"a parallel snap instance", "X-SnapInstanceName=firefox_beta\n", "snap.firefox_beta"},
        {"a Flatpak", "X-Flatpak=org.mozilla.firefox\n", "org.mozilla.firefox"},
        {"an unconfined application", "", std::nullopt},
        {"empty keys", "X-SnapInstanceName=\nX-Flatpak=\n", std::nullopt},
    };
    testsupport::TemporaryFolder folder;
    for (const auto& c : cases) {
        const std::string path = folder / "browser.desktop";
        // The extra keys come last so that they fall into the [Desktop Entry] group. Exec names a
        // real program because GIO refuses to load an entry whose program it cannot find.
        testsupport::writeFile(path, std::string("[Desktop Entry]\nType=Application\nName=Browser\nExec=/bin/true %u\n") + c.keys);
        GDesktopAppInfo* entry = g_desktop_app_info_new_from_filename(path.c_str());
        ASSERT_NE(entry, nullptr) << c.what;
        EXPECT_EQ(DocumentPortalGio::confinedApplicationId(G_APP_INFO(entry)), c.applicationId) << c.what;
        // The constructor returned a reference owned by the caller.
        g_object_unref(entry);
    }
    EXPECT_EQ(DocumentPortalGio::confinedApplicationId(nullptr), std::nullopt);
}

}  // namespace
