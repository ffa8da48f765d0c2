#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <platform/View.h>

namespace platform {

// A push button: a tag, an enabled flag, and a target that receives its action when used.
// The button does not keep its target alive.
class Button : public View {
public:
    std::string className() const override { return "NSButton"; }
    void addSubview(const std::shared_ptr<View>&) override {}

    std::int64_t tag() const { return m_tag; }
    void setTag(std::int64_t tag) { m_tag = tag; }

    bool isEnabled() const { return m_enabled; }
    // Backends override to update the widget; they call the base to keep the flag.
    virtual void setEnabled(bool enabled) { m_enabled = enabled; }

    std::shared_ptr<Object> target() const { return m_target.lock(); }
    void setTarget(std::weak_ptr<Object> target) { m_target = std::move(target); }
    const std::string& action() const { return m_action; }
    void setAction(std::string action) { m_action = std::move(action); }

    // What a click does: sends the action to the target with this button as sender.
    // Nothing happens while the button is disabled or has no target.
    void performClick();

private:
    std::int64_t m_tag = 0;
    bool m_enabled = true;
    std::weak_ptr<Object> m_target;
    std::string m_action;
};

}  // namespace platform
