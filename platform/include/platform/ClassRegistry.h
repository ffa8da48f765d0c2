#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <platform/Object.h>

namespace platform {

// What the interface loader needs to know of one application class: how to make it by
// default construction, and its outlets and actions by name.
struct ClassDescription {
    using Factory = std::function<std::shared_ptr<Object>()>;
    using Connector = std::function<void(Object& self, const std::shared_ptr<Object>& value)>;

    std::string name;
    Factory create;
    std::map<std::string, Connector> outlets;  // outlet name -> setter
    std::map<std::string, Connector> actions;  // action name -> member function taking the sender
};

// Process-wide table of application classes, filled by static registrars in the classes'
// own source files before main runs.
class ClassRegistry {
public:
    static ClassRegistry& shared();

    // Replaces any earlier description of the same name.
    void registerClass(ClassDescription description);
    const ClassDescription* find(const std::string& name) const;

    // Sends the named action to target with sender, as a control does when used.
    // False when target's class is not registered or has no such action.
    bool sendAction(const std::string& action, Object& target, const std::shared_ptr<Object>& sender) const;
    // Connects the named outlet of object to value. False when there is no such outlet.
    bool connectOutlet(Object& object, const std::string& outlet, const std::shared_ptr<Object>& value) const;

    // Registers a class at static-initialisation time: `static ClassRegistrar r{{...}};`
    struct Registrar {
        explicit Registrar(ClassDescription description) { shared().registerClass(std::move(description)); }
    };

private:
    std::map<std::string, ClassDescription> m_classes;
};

}  // namespace platform
