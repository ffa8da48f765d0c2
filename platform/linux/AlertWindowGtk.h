#pragma once

#include <memory>

#include <platform/Window.h>

namespace platform::linux_backend {

class AlertGtk;

// The window of an alert: its dialog. Ending it as a sheet closes the dialog.
class AlertWindowGtk : public Window {
public:
    explicit AlertWindowGtk(std::weak_ptr<AlertGtk> alert) : m_alert(std::move(alert)) {}

    // An alert lays out its own content.
    void setContentView(const std::shared_ptr<View>&) override {}
    std::shared_ptr<View> contentView() const override { return nullptr; }
    void makeKeyAndOrderFront() override;

    void endSheet();

private:
    std::weak_ptr<AlertGtk> m_alert;
};

}  // namespace platform::linux_backend
