/*
 * Finds actions and outlets by name at run time, through callables kept in one description per
 * class name. Sending an action and connecting an outlet both start from the object's className()
 * and return false when the class or the name is not registered.
 */
#include <platform/ClassRegistry.h>

namespace platform {

ClassRegistry& ClassRegistry::shared()
{
    // Created on first use, so registrations made during static initialisation find it ready.
    static ClassRegistry registry;
    return registry;
}

void ClassRegistry::registerClass(ClassDescription description)
{
    // Copied out first, because description is moved from below. Registering a name again replaces
    // its earlier description.
    std::string name = description.name;
    m_classes.insert_or_assign(std::move(name), std::move(description));
}

const ClassDescription* ClassRegistry::find(const std::string& name) const
{
    auto it = m_classes.find(name);
    return it == m_classes.end() ? nullptr : &it->second;
}

bool ClassRegistry::sendAction(const std::string& action, Object& target, const std::shared_ptr<Object>& sender) const
{
    const ClassDescription* description = find(target.className());
    if (!description)
        return false;
    auto it = description->actions.find(action);
    if (it == description->actions.end())
        return false;
    it->second(target, sender);
    return true;
}

bool ClassRegistry::connectOutlet(Object& object, const std::string& outlet, const std::shared_ptr<Object>& value) const
{
    const ClassDescription* description = find(object.className());
    if (!description)
        return false;
    auto it = description->outlets.find(outlet);
    if (it == description->outlets.end())
        return false;
    it->second(object, value);
    return true;
}

}  // namespace platform
