/*
 * Counts and journals requests to terminate without ending anything; label() words the line, as in
 * "(none) pid 42".
 */
#include "FakeRunningApplication.h"

namespace platform::fake {

bool FakeRunningApplication::terminate()
{
    ++m_terminateCount;
    m_journal.record("terminate " + label());
    return true;
}

std::string FakeRunningApplication::label() const
{
    return m_bundleIdentifier.value_or("(none)") + " pid " + std::to_string(m_pid);
}

}  // namespace platform::fake
