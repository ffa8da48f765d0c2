#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <platform/Application.h>

#include "Journal.h"

namespace platform::fake {

// Records terminate and endSheet; run() delivers the queued open-document requests.
class FakeApplication : public Application {
public:
    explicit FakeApplication(Journal& journal) : m_journal(journal) {}

    void setDelegate(std::weak_ptr<ApplicationDelegate> delegate) override { m_delegate = std::move(delegate); }
    std::shared_ptr<ApplicationDelegate> delegate() const override { return m_delegate.lock(); }
    // Journals "run", then hands each queued request to the delegate, journaling
    // "applicationOpenFile <path> -> YES|NO".
    void run() override;
    // Journals "terminate <sender class>" and returns.
    void terminate(const std::shared_ptr<Object>& sender) override;
    std::shared_ptr<Window> mainWindow() override { return m_mainWindow; }
    // Journals "endSheet window" or "endSheet (no window)".
    void endSheet(const std::shared_ptr<Window>& sheet) override;

    void queueOpenFile(std::string path) { m_pendingOpenFiles.push_back(std::move(path)); }
    // Delivers one open-document request at once, as the event loop would; the delegate's answer.
    bool deliverOpenFile(const std::string& path);
    void setMainWindow(std::shared_ptr<Window> window) { m_mainWindow = std::move(window); }

    int terminateCount() const { return m_terminateCount; }
    std::shared_ptr<Object> lastTerminateSender() const { return m_lastTerminateSender.lock(); }
    // The windows given to endSheet, in order.
    const std::vector<std::shared_ptr<Window>>& endedSheets() const { return m_endedSheets; }

private:
    Journal& m_journal;
    std::weak_ptr<ApplicationDelegate> m_delegate;
    std::deque<std::string> m_pendingOpenFiles;
    std::shared_ptr<Window> m_mainWindow;
    int m_terminateCount = 0;
    std::weak_ptr<Object> m_lastTerminateSender;
    std::vector<std::shared_ptr<Window>> m_endedSheets;
};

}  // namespace platform::fake
