#pragma once

#include <optional>
#include <string>

#include <platform/RunningApplication.h>

#include "Journal.h"

namespace platform::fake {

// A running application that a test set up. terminate() journals
// "terminate <bundle identifier|(none)> pid <n>" and returns; the application ends only when
// the test ends it through FakeWorkspace::endApplication, as a real one ends in its own time.
class FakeRunningApplication : public RunningApplication {
public:
    FakeRunningApplication(Journal& journal, std::optional<std::string> bundleIdentifier, std::optional<Url> bundleURL, int pid)
        : m_journal(journal), m_bundleIdentifier(std::move(bundleIdentifier)), m_bundleURL(std::move(bundleURL)), m_pid(pid)
    {
    }

    std::optional<std::string> bundleIdentifier() const override { return m_bundleIdentifier; }
    std::optional<Url> bundleURL() const override { return m_bundleURL; }
    bool terminate() override;

    int processIdentifier() const { return m_pid; }
    int terminateCount() const { return m_terminateCount; }
    // "<bundle identifier|(none)> pid <n>", as journal lines name it.
    std::string label() const;

private:
    Journal& m_journal;
    std::optional<std::string> m_bundleIdentifier;
    std::optional<Url> m_bundleURL;
    int m_pid;
    int m_terminateCount = 0;
};

}  // namespace platform::fake
