#pragma once

#include <string>

#include <platform/Application.h>
#include <platform/Object.h>

// The launcher's application delegate: sorts each open-document request into a document,
// the start page, or neither, and acts on it.
class AppDelegateSink : public platform::Object, public platform::ApplicationDelegate {
public:
    // Keeps its own copy of the service root URL.
    explicit AppDelegateSink(std::string baseUrl);

    std::string className() const override { return "AppDelegateSink"; }

    // True (opened) for a document, false for the start page and for anything else.
    bool applicationOpenFile(platform::Application& application, const std::string& filename) override;

    const std::string& baseUrl() const { return m_baseUrl; }

private:
    const std::string m_baseUrl;
};
