/*
 * Passes the enabled state to the base Button and journals every call with the button's tag, even
 * when the state stays the same.
 */
#pragma once

#include <platform/Button.h>

#include "Journal.h"

namespace platform::fake {

// Journals "setEnabled <tag> <0|1>".
class FakeButton : public Button {
public:
    explicit FakeButton(Journal& journal) : m_journal(journal) {}
    void setEnabled(bool enabled) override
    {
        Button::setEnabled(enabled);
        m_journal.record("setEnabled " + std::to_string(tag()) + " " + (enabled ? "1" : "0"));
    }

private:
    Journal& m_journal;
};

}  // namespace platform::fake
