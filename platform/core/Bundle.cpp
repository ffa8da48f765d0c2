/*
 * Reads a bundle's property list and turns resource names into file paths. Given only a bundle
 * path, the constructor loads Info.plist and derives the resource folder; the other constructor
 * takes both ready-made. The main bundle and nib loading are delegated to the Platform, while
 * resource lookups use the bundle's own resource path.
 */
#include <platform/Bundle.h>

#include <platform/FileManager.h>
#include <platform/Platform.h>

namespace platform {

namespace {

PropertyList readInfo(const std::string& bundlePath)
{
    auto info = PropertyList::readFile(bundlePath + "/Contents/Info.plist");
    // A missing file, or one whose top level is no dictionary, gives a default list, so
    // constructing the bundle still succeeds.
    if (!info || !info->dict())
        return PropertyList();
    return *info;
}

}  // namespace

Bundle::Bundle(std::string bundlePath)
    : m_bundlePath(std::move(bundlePath))
    , m_info(readInfo(m_bundlePath))
    , m_resourcePath(m_bundlePath + "/Contents/Resources")
{
}

Bundle::Bundle(std::string bundlePath, PropertyList infoDictionary, std::string resourcePath)
    : m_bundlePath(std::move(bundlePath))
    , m_info(std::move(infoDictionary))
    , m_resourcePath(std::move(resourcePath))
{
}

Bundle& Bundle::mainBundle()
{
    return Platform::the().mainBundle();
}

bool Bundle::loadNibNamed(const std::string& name, const std::shared_ptr<Object>& owner)
{
    return Platform::the().loadNibNamed(name, owner);
}

std::optional<std::string> Bundle::bundleIdentifier() const
{
    return m_info.stringForKey("CFBundleIdentifier");
}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& type) const
{
    std::string path = m_resourcePath + "/" + name;
    if (!type.empty())
        path += "." + type;
    // The file manager holds no state, and a bundle is read before any platform is installed.
    bool isDirectory = true;
    // A folder with the requested name does not count as a resource.
    if (FileManager().fileExistsAtPath(path, &isDirectory) && !isDirectory)
        return path;
    return std::nullopt;
}

std::optional<std::string> Bundle::pathForImageResource(const std::string& name) const
{
    // Any dot counts as an extension: "a.png" is looked up as it stands, and so is "v1.2".
    if (name.find('.') != std::string::npos)
        return pathForResource(name, "");
    // The order is the preference: with both x.icns and x.png present, the icns file wins.
    for (const char* type : {"icns", "png", "tiff", "jpg", "svg"}) {
        if (auto path = pathForResource(name, type))
            return path;
    }
    return std::nullopt;
}

std::string Bundle::pathForInterfaceDefinition(const std::string& name) const
{
    // Built without checking that the file exists.
    return m_resourcePath + "/" + name + ".ui.plist";
}

}  // namespace platform
