#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <platform/WebView.h>

#include "Journal.h"

namespace platform::fake {

// Answers a script call: given the function's name and the arguments.
using ScriptHandler = std::function<ScriptValue(const std::string& name, const std::vector<ScriptValue>& arguments)>;

class FakeWebFrame : public WebFrame {
public:
    FakeWebFrame(Journal& journal, bool isMain) : m_journal(journal), m_isMain(isMain) {}
    bool isMainFrame() const override { return m_isMain; }
    // Journals "loadRequest <url>" ("loadRequest (no URL)" for a request without one).
    void loadRequest(const UrlRequest& request) override;
    const std::vector<UrlRequest>& requests() const { return m_requests; }

private:
    Journal& m_journal;
    bool m_isMain;
    std::vector<UrlRequest> m_requests;
};

// Journals "callWebScriptMethod <name> [<argument descriptions>]" and answers through the handler
// (no value without one).
class FakeWebScriptObject : public WebScriptObject {
public:
    FakeWebScriptObject(Journal& journal, const ScriptHandler& handler) : m_journal(journal), m_handler(handler) {}
    ScriptValue callWebScriptMethod(const std::string& name, const std::vector<ScriptValue>& arguments) override;
    const std::vector<std::vector<ScriptValue>>& calls() const { return m_calls; }

private:
    Journal& m_journal;
    const ScriptHandler& m_handler;
    std::vector<std::vector<ScriptValue>> m_calls;
};

// A web view whose loads finish only when the test says so.
class FakeWebView : public WebView {
public:
    FakeWebView(Journal& journal, const ScriptHandler& handler);

    void setFrameLoadDelegate(std::weak_ptr<FrameLoadDelegate> delegate) override { m_frameLoadDelegate = std::move(delegate); }
    void setPolicyDelegate(std::weak_ptr<PolicyDelegate> delegate) override { m_policyDelegate = std::move(delegate); }
    std::shared_ptr<WebFrame> mainFrame() override { return m_mainFrame; }
    std::shared_ptr<WebScriptObject> windowScriptObject() override { return m_scriptObject; }

    std::shared_ptr<FrameLoadDelegate> frameLoadDelegate() const { return m_frameLoadDelegate.lock(); }
    std::shared_ptr<PolicyDelegate> policyDelegate() const { return m_policyDelegate.lock(); }
    const std::shared_ptr<FakeWebFrame>& fakeMainFrame() const { return m_mainFrame; }
    const std::shared_ptr<FakeWebScriptObject>& fakeScriptObject() const { return m_scriptObject; }

    // Reports that the main frame, or a new inner frame, has finished loading.
    void finishMainFrameLoad();
    void finishInnerFrameLoad();

private:
    void report(WebFrame& frame);

    std::shared_ptr<FakeWebFrame> m_mainFrame;
    std::shared_ptr<FakeWebScriptObject> m_scriptObject;
    std::vector<std::shared_ptr<FakeWebFrame>> m_innerFrames;
    std::weak_ptr<FrameLoadDelegate> m_frameLoadDelegate;
    std::weak_ptr<PolicyDelegate> m_policyDelegate;
    Journal& m_journal;
};

}  // namespace platform::fake
