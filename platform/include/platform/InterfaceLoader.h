#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <platform/Object.h>
#include <platform/PropertyList.h>

namespace platform {

// Makes the objects of an interface definition: a property list with
//   objects:     an array of {id, class, properties?, subviews? (ids), contentView? (id)}
//   connections: an array of {kind: "outlet"|"action", source, name, destination}
// where the id "File's Owner" stands for the owner. Platform classes come from the backend's
// factory, application classes from the class registry. Outlets are connected, then every
// object receives awakeFromNib in definition order, then windows marked visibleAtLaunch are
// shown.
class InterfaceLoader {
public:
    using PlatformFactory =
        std::function<std::shared_ptr<Object>(const std::string& className, const PlistDict& properties)>;

    explicit InterfaceLoader(PlatformFactory factory) : m_factory(std::move(factory)) {}

    // The objects made, in definition order; nothing on failure, with the reason in *error.
    std::optional<std::vector<std::shared_ptr<Object>>> load(
        const PropertyList& definition, const std::shared_ptr<Object>& owner, std::string* error) const;
    std::optional<std::vector<std::shared_ptr<Object>>> loadFile(
        const std::string& path, const std::shared_ptr<Object>& owner, std::string* error) const;

private:
    PlatformFactory m_factory;
};

}  // namespace platform
