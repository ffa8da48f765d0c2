/*
 * Looks a key up in the optional userInfo; null means no dictionary or no such key.
 */
#include <platform/Notification.h>

namespace platform {

std::shared_ptr<Object> Notification::valueForKey(const std::string& key) const
{
    if (!userInfo)
        return nullptr;
    auto it = userInfo->find(key);
    return it == userInfo->end() ? nullptr : it->second;
}

}  // namespace platform
