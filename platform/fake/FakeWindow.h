/*
 * Provides a view and a window that draw nothing and only remember what they are given, so that a
 * test can read it back. Both share ownership of the views handed to them.
 */
#pragma once

#include <memory>
#include <vector>

#include <platform/Window.h>

#include "Journal.h"

namespace platform::fake {

class FakeView : public View {
public:
    // Keeps insertion order; a view added twice is listed twice.
    void addSubview(const std::shared_ptr<View>& view) override { m_subviews.push_back(view); }
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }

private:
    std::vector<std::shared_ptr<View>> m_subviews;
};

// Journals "makeKeyAndOrderFront".
class FakeWindow : public Window {
public:
    explicit FakeWindow(Journal& journal) : m_journal(journal) {}
    void setContentView(const std::shared_ptr<View>& view) override { m_contentView = view; }
    std::shared_ptr<View> contentView() const override { return m_contentView; }
    void makeKeyAndOrderFront() override
    {
        // Nothing here resets the flag, so one call leaves the window visible.
        m_visible = true;
        m_journal.record("makeKeyAndOrderFront");
    }
    bool isVisible() const { return m_visible; }

private:
    Journal& m_journal;
    std::shared_ptr<View> m_contentView;
    bool m_visible = false;
};

}  // namespace platform::fake
