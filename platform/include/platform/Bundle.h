#pragma once

#include <memory>
#include <optional>
#include <string>

#include <platform/Object.h>
#include <platform/PropertyList.h>

namespace platform {

// A bundle folder (X.app or X.prefPane) with Contents/Info.plist and Contents/Resources/.
class Bundle {
public:
    // Reads Contents/Info.plist below bundlePath; a missing or unreadable one gives an empty
    // Info dictionary.
    explicit Bundle(std::string bundlePath);
    // A bundle with a given Info dictionary and resource folder (tests, stand-ins).
    Bundle(std::string bundlePath, PropertyList infoDictionary, std::string resourcePath);

    // The process's main bundle, from the installed platform.
    static Bundle& mainBundle();
    // Loads the interface definition of that name from the main bundle's resources, with owner
    // as its File's Owner. The objects it creates live until the process ends.
    static bool loadNibNamed(const std::string& name, const std::shared_ptr<Object>& owner);

    const std::string& bundlePath() const { return m_bundlePath; }
    const std::string& resourcePath() const { return m_resourcePath; }
    const PropertyList& infoDictionary() const { return m_info; }
    std::optional<std::string> bundleIdentifier() const;

    // The path of resource name.type in the resource folder when that file exists.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type) const;
    // The path of an image resource given with or without its extension (.icns, .png, ...).
    std::optional<std::string> pathForImageResource(const std::string& name) const;
    // Where an interface definition of that name would be, existing or not.
    std::string pathForInterfaceDefinition(const std::string& name) const;

private:
    std::string m_bundlePath;
    PropertyList m_info;
    std::string m_resourcePath;
};

}  // namespace platform
