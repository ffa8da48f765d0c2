#pragma once

#include <memory>
#include <string>

#include <platform/Bundle.h>
#include <platform/Object.h>
#include <platform/View.h>

namespace platform {

// The base of a preference pane: its own bundle and its main view.
class PreferencePane : public Object {
public:
    std::string className() const override { return "NSPreferencePane"; }

    // The pane's own bundle (not the host's main bundle); set by whoever loads the pane.
    const std::shared_ptr<Bundle>& bundle() const { return m_bundle; }
    void setBundle(std::shared_ptr<Bundle> bundle) { m_bundle = std::move(bundle); }

    std::shared_ptr<View> mainView() const { return m_mainView; }
    void setMainView(std::shared_ptr<View> view) { m_mainView = std::move(view); }

    // Called once the main interface definition is loaded. The default does nothing.
    virtual void mainViewDidLoad() {}

private:
    std::shared_ptr<Bundle> m_bundle;
    std::shared_ptr<View> m_mainView;
};

}  // namespace platform
