#pragma once

#include <string>
#include <vector>

#include <platform/Log.h>

#include "Journal.h"

namespace platform::fake {

// Journals "log <message>" and keeps the messages alone as well.
class FakeLog : public Log {
public:
    explicit FakeLog(Journal& journal) : m_journal(journal) {}
    void write(const std::string& message) override
    {
        m_messages.push_back(message);
        m_journal.record("log " + message);
    }
    const std::vector<std::string>& messages() const { return m_messages; }

private:
    Journal& m_journal;
    std::vector<std::string> m_messages;
};

}  // namespace platform::fake
