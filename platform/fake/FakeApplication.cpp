/*
 * Stands in for the application object. run() empties the queue of open-file requests through
 * deliverOpenFile and then returns, while terminate and endSheet merely record the call, so the
 * test carries on after them.
 */
#include "FakeApplication.h"

#include <platform/Window.h>

namespace platform::fake {

void FakeApplication::run()
{
    m_journal.record("run");
    while (!m_pendingOpenFiles.empty()) {
        std::string path = std::move(m_pendingOpenFiles.front());
        // Taken off before delivery, so a request the delegate queues meanwhile is still served by
        // this loop.
        m_pendingOpenFiles.pop_front();
        deliverOpenFile(path);
    }
}

bool FakeApplication::deliverOpenFile(const std::string& path)
{
    // Held weakly by the application; the lock keeps the delegate alive during the call.
    auto receiver = m_delegate.lock();
    if (!receiver) {
        m_journal.record("applicationOpenFile " + path + " -> no delegate");
        return false;
    }
    bool opened = receiver->applicationOpenFile(*this, path);
    m_journal.record("applicationOpenFile " + path + " -> " + (opened ? "YES" : "NO"));
    return opened;
}

void FakeApplication::terminate(const std::shared_ptr<Object>& sender)
{
    ++m_terminateCount;
    m_lastTerminateSender = sender;
    m_journal.record("terminate " + (sender ? sender->className() : std::string("(no sender)")));
}

void FakeApplication::endSheet(const std::shared_ptr<Window>& sheet)
{
    m_endedSheets.push_back(sheet);
    m_journal.record(std::string("endSheet ") + (sheet ? "window" : "(no window)"));
}

}  // namespace platform::fake
