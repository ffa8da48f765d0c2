#pragma once

#include <memory>
#include <string>
#include <vector>

#include <platform/Workspace.h>

#include "Journal.h"

namespace platform::fake {

// Journals "openURL <url>" and "openFile <path>"; answers what the test set.
class FakeWorkspace : public Workspace {
public:
    explicit FakeWorkspace(Journal& journal) : m_journal(journal) {}

    bool openURL(const Url& url) override;
    bool openFile(const std::string& path) override;
    NotificationCenter& notificationCenter() override;
    std::vector<std::shared_ptr<RunningApplication>> runningApplicationsWithBundleIdentifier(
        const std::string& bundleIdentifier) override;
    std::shared_ptr<RunningApplication> launchApplicationAtURL(
        const Url& url, std::uint32_t options, const PlistDict* configuration, std::optional<Error>* error) override;

    void setOpenSucceeds(bool succeeds) { m_openSucceeds = succeeds; }

private:
    Journal& m_journal;
    bool m_openSucceeds = true;
};

}  // namespace platform::fake
