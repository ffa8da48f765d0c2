/*
 * Builds a graph of live objects from a property list that describes an interface. loadFile parses
 * the file and hands it to load, which makes five passes: create the objects, nest the views,
 * connect outlets and actions, awaken the objects, show windows. Creating everything first lets an
 * entry refer to one defined later, and awakening comes after connecting so that objects see their
 * outlets set. The first problem stops the load with a message and nullopt; passes already done
 * are not rolled back, so an owner may keep outlets set before the failure.
 */
#include <platform/InterfaceLoader.h>

#include <map>

#include <platform/Button.h>
#include <platform/ClassRegistry.h>
#include <platform/View.h>
#include <platform/Window.h>

namespace platform {

namespace {

// The reserved id by which connections refer to the owner passed in by the caller.
constexpr const char* OwnerId = "File's Owner";

// Stores the message only if the caller asked for one; a null error is allowed throughout.
bool fail(std::string* error, std::string message)
{
    if (error)
        *error = std::move(message);
    return false;
}

}  // namespace

std::optional<std::vector<std::shared_ptr<Object>>> InterfaceLoader::loadFile(
    const std::string& path, const std::shared_ptr<Object>& owner, std::string* error) const
{
    auto definition = PropertyList::readFile(path, error);
    if (!definition)
        return std::nullopt;
    auto objects = load(*definition, owner, error);
    // Only errors from load get the path in front; those from readFile already name it.
    if (!objects && error)
        *error = path + ": " + *error;
    return objects;
}

std::optional<std::vector<std::shared_ptr<Object>>> InterfaceLoader::load(
    const PropertyList& definition, const std::shared_ptr<Object>& owner, std::string* error) const
{
    const PropertyList* objectList = definition.objectForKey("objects");
    if (!objectList || !objectList->array()) {
        fail(error, "the interface definition has no \"objects\" array");
        return std::nullopt;
    }

    // made keeps definition order for the result and for awakening, while byId serves lookups by
    // id. The owner goes only into byId, so it can be connected but is neither awakened nor
    // returned.
    std::vector<std::shared_ptr<Object>> made;
    std::map<std::string, std::shared_ptr<Object>> byId;
    if (owner)
        byId[OwnerId] = owner;

    // 1. Make every object.
    for (const PropertyList& entry : *objectList->array()) {
        auto id = entry.stringForKey("id");
        auto className = entry.stringForKey("class");
        if (!id || !className) {
            fail(error, "an object has no \"id\" or \"class\"");
            return std::nullopt;
        }
        // The owner is registered before this loop, so an entry that reuses its id is rejected too
        // when an owner was given.
        if (byId.count(*id)) {
            fail(error, "the object id \"" + *id + "\" is used twice");
            return std::nullopt;
        }
        // Lets the factory take a reference even when an entry has no properties or they are not a
        // dictionary.
        static const PlistDict noProperties;
        const PropertyList* properties = entry.objectForKey("properties");
        const PlistDict& props = properties && properties->dict() ? *properties->dict() : noProperties;

        // The factory gets the first say and is the only one to see the properties. The class
        // registry is asked when there is no factory or it returned null, and creates the object
        // without them.
        std::shared_ptr<Object> object = m_factory ? m_factory(*className, props) : nullptr;
        if (!object) {
            if (const ClassDescription* description = ClassRegistry::shared().find(*className))
                object = description->create();
        }
        if (!object) {
            fail(error, "no class \"" + *className + "\" for object \"" + *id + "\"");
            return std::nullopt;
        }
        byId[*id] = object;
        made.push_back(object);
    }

    // Returns null for an unknown id. A dynamic cast of null is null again, so the checks below
    // catch an unknown id and a wrong type with one test.
    auto lookup = [&](const std::string& id) -> std::shared_ptr<Object> {
        auto it = byId.find(id);
        return it == byId.end() ? nullptr : it->second;
    };

    // 2. Assemble the view hierarchy.
    for (const PropertyList& entry : *objectList->array()) {
        // The id can be dereferenced without a check because the first pass refused entries that
        // lack one.
        auto object = lookup(*entry.stringForKey("id"));
        if (auto content = entry.stringForKey("contentView")) {
            auto window = std::dynamic_pointer_cast<Window>(object);
            auto view = std::dynamic_pointer_cast<View>(lookup(*content));
            if (!window || !view) {
                fail(error, "contentView \"" + *content + "\" does not join a window and a view");
                return std::nullopt;
            }
            window->setContentView(view);
        }
        // Subviews are added in array order. A child that is not a string becomes null and fails
        // like an unknown id; an empty array passes even if the object is no view.
        if (const PropertyList* subviews = entry.objectForKey("subviews"); subviews && subviews->array()) {
            auto parent = std::dynamic_pointer_cast<View>(object);
            for (const PropertyList& child : *subviews->array()) {
                auto view = child.string() ? std::dynamic_pointer_cast<View>(lookup(*child.string())) : nullptr;
                if (!parent || !view) {
                    fail(error, "a subview of \"" + *entry.stringForKey("id") + "\" is not a view");
                    return std::nullopt;
                }
                parent->addSubview(view);
            }
        }
    }

    // 3. Connect outlets and actions.
    if (const PropertyList* connections = definition.objectForKey("connections"); connections && connections->array()) {
        // Connections are made in array order, and both ends must already be in byId. Without an
        // owner, a connection to its reserved id fails as an unknown object unless an entry
        // carries that id.
        for (const PropertyList& connection : *connections->array()) {
            auto kind = connection.stringForKey("kind");
            auto sourceId = connection.stringForKey("source");
            auto name = connection.stringForKey("name");
            auto destinationId = connection.stringForKey("destination");
            if (!kind || !sourceId || !name || !destinationId) {
                fail(error, "a connection lacks kind, source, name or destination");
                return std::nullopt;
            }
            auto source = lookup(*sourceId);
            auto destination = lookup(*destinationId);
            if (!source || !destination) {
                fail(error, "the connection \"" + *name + "\" names an unknown object");
                return std::nullopt;
            }
            if (*kind == "outlet") {
                // The registry finds the outlet by name on the source; false is reported as a
                // missing outlet.
                if (!ClassRegistry::shared().connectOutlet(*source, *name, destination)) {
                    fail(error, "class \"" + source->className() + "\" has no outlet \"" + *name + "\"");
                    return std::nullopt;
                }
            } else if (*kind == "action") {
                // Only a Button can send an action. The action name is stored as it is, without
                // checking here that the destination has such an action.
                auto control = std::dynamic_pointer_cast<Button>(source);
                if (!control) {
                    fail(error, "the action \"" + *name + "\" comes from \"" + *sourceId + "\", which is no control");
                    return std::nullopt;
                }
                control->setTarget(destination);
                control->setAction(*name);
            } else {
                fail(error, "unknown connection kind \"" + *kind + "\"");
                return std::nullopt;
            }
        }
    }

    // 4. Awake, in definition order, once everything is connected.
    for (const auto& object : made)
        object->awakeFromNib();

    // 5. Show the windows that ask to be shown.
    for (const PropertyList& entry : *objectList->array()) {
        // A missing or non-boolean flag means hidden, and the flag is ignored on objects that are
        // not windows. Showing comes last so that awakeFromNib has run before a window appears.
        const PropertyList* properties = entry.objectForKey("properties");
        if (!properties || !properties->booleanForKey("visibleAtLaunch").value_or(false))
            continue;
        if (auto window = std::dynamic_pointer_cast<Window>(lookup(*entry.stringForKey("id"))))
            window->makeKeyAndOrderFront();
    }
    return made;
}

}  // namespace platform
