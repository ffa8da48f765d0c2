/*
 * Sends the button's action to its target through the class registry, unless disabled or without a
 * target.
 */
#include <platform/Button.h>

#include <platform/ClassRegistry.h>

namespace platform {

void Button::performClick()
{
    if (!m_enabled)
        return;
    auto receiver = m_target.lock();
    if (!receiver)
        return;
    auto self = shared_from_this();
    ClassRegistry::shared().sendAction(m_action, *receiver, self);
}

}  // namespace platform
