#include "FakeWorkspace.h"

#include <cstdio>
#include <cstdlib>

namespace platform::fake {

namespace {

[[noreturn]] void notInFake(const char* operation)
{
    std::fprintf(stderr, "FakeWorkspace: %s is not provided by the fake backend\n", operation);
    std::abort();
}

}  // namespace

bool FakeWorkspace::openURL(const Url& url)
{
    m_journal.record("openURL " + url.absoluteString());
    return m_openSucceeds;
}

bool FakeWorkspace::openFile(const std::string& path)
{
    m_journal.record("openFile " + path);
    return m_openSucceeds;
}

NotificationCenter& FakeWorkspace::notificationCenter()
{
    notInFake("notificationCenter");
}

std::vector<std::shared_ptr<RunningApplication>> FakeWorkspace::runningApplicationsWithBundleIdentifier(const std::string&)
{
    notInFake("runningApplicationsWithBundleIdentifier");
}

std::shared_ptr<RunningApplication> FakeWorkspace::launchApplicationAtURL(
    const Url&, std::uint32_t, const PlistDict*, std::optional<Error>*)
{
    notInFake("launchApplicationAtURL");
}

}  // namespace platform::fake
