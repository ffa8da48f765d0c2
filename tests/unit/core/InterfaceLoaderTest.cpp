/*
 * Loads interface definitions built in memory and checks the order of events, the wiring and the
 * error texts. A controller class is registered under the name the definitions use, and its
 * instances append what happens to them to one shared list. The fixture clears that list and
 * installs a fake platform before each test; the loader asks the fake for interface objects, so it
 * works only between SetUp and TearDown.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <fake/FakePlatform.h>
#include <platform/Button.h>
#include <platform/ClassRegistry.h>
#include <platform/InterfaceLoader.h>

using platform::PlistArray;
using platform::PlistDict;
using platform::PropertyList;

namespace {

std::vector<std::string> events;

// Records its outlet, its awake call and the actions it receives.
class Controller : public platform::Object {
public:
    std::string className() const override { return "TestController"; }
    void awakeFromNib() override { events.push_back(std::string("awake, button ") + (button ? "connected" : "missing")); }
    void pressed(const std::shared_ptr<platform::Object>& sender)
    {
        // A sender that is no button, or null, is recorded as tag -1.
        auto source = std::dynamic_pointer_cast<platform::Button>(sender);
        events.push_back("pressed by tag " + std::to_string(source ? source->tag() : -1));
    }
    std::shared_ptr<platform::Button> button;
};

// Constructed at namespace scope, so the name is registered before main starts the tests. The
// first list sets outlets by name, the second calls actions. Their static casts rely on self being
// a Controller, which the owners passed in these tests are too.
const platform::ClassRegistry::Registrar registrar{{
    "TestController",
    [] { return std::make_shared<Controller>(); },
    {{"button", [](platform::Object& self, const std::shared_ptr<platform::Object>& value) {
          // An object of another type leaves the outlet null, which awakeFromNib then records as
          // "missing".
          static_cast<Controller&>(self).button = std::dynamic_pointer_cast<platform::Button>(value);
      }}},
    {{"pressed", [](platform::Object& self, const std::shared_ptr<platform::Object>& sender) {
          static_cast<Controller&>(self).pressed(sender);
      }}},
}};

// Puts id and class into extra, replacing entries of those names, so both are present in each
// object.
PropertyList object(const char* id, const char* className, PlistDict extra = {})
{
    extra["id"] = PropertyList(id);
    extra["class"] = PropertyList(className);
    return PropertyList(std::move(extra));
}

// For an outlet the source holds the reference and the destination is the object referred to. For
// an action the source is the control and the destination receives the call.
PropertyList connection(const char* kind, const char* source, const char* name, const char* destination)
{
    return PropertyList(PlistDict{{"kind", PropertyList(kind)}, {"source", PropertyList(source)},
        {"name", PropertyList(name)}, {"destination", PropertyList(destination)}});
}

PropertyList definition(PlistArray objects, PlistArray connections = {})
{
    return PropertyList(PlistDict{{"objects", PropertyList(std::move(objects))}, {"connections", PropertyList(std::move(connections))}});
}

class InterfaceLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        events.clear();
        fake = &platform::fake::FakePlatform::install();
    }
    void TearDown() override { platform::fake::FakePlatform::uninstall(); }

    // The lambda keeps this and reads fake at each call, so the loader must not outlive the
    // fixture.
    platform::InterfaceLoader loader() const
    {
        return platform::InterfaceLoader([this](const std::string& name, const PlistDict& properties) {
            return fake->makeInterfaceObject(name, properties);
        });
    }

    platform::fake::FakePlatform* fake = nullptr;
};

TEST_F(InterfaceLoaderTest, ConnectsEverythingBeforeAwakeAndWiresActionsToTheOwner)
{
    auto owner = std::make_shared<Controller>();
    // The window names "content", and "content" names "restore", before either is defined, so
    // references must work forwards as well.
    auto made = loader().load(definition(
                                  {
                                      object("window", "NSWindow", {{"contentView", PropertyList("content")}, {"properties", PropertyList(PlistDict{{"visibleAtLaunch", PropertyList(true)}})}}),
                                      object("content", "NSView", {{"subviews", PropertyList(PlistArray{PropertyList("restore")})}}),
                                      object("helper", "TestController"),
                                      object("restore", "NSButton", {{"properties", PropertyList(PlistDict{{"tag", PropertyList(2)}})}}),
                                  },
                                  {
                                      connection("outlet", "helper", "button", "restore"),
                                      connection("outlet", "File's Owner", "button", "restore"),
                                      connection("action", "restore", "pressed", "File's Owner"),
                                  }),
        owner, nullptr);

    ASSERT_TRUE(made);
    // The owner is not among the four made objects. It is not woken either: the list below holds
    // one awake event although two controllers were connected.
    ASSERT_EQ(made->size(), 4u);
    // The helper was made before the button, yet its outlet was connected before it woke.
    EXPECT_EQ(events, std::vector<std::string>{"awake, button connected"});
    EXPECT_EQ(fake->lines(), std::vector<std::string>{"makeKeyAndOrderFront"});
    ASSERT_NE(owner->button, nullptr);
    // The made objects keep the order of the definition, so index 1 is "content".
    EXPECT_EQ(fake->windows().at(0)->contentView(), (*made)[1]);

    // Two clicks leave one "pressed" event, because the second comes while the button is disabled.
    owner->button->performClick();
    owner->button->setEnabled(false);
    owner->button->performClick();
    EXPECT_EQ(events, (std::vector<std::string>{"awake, button connected", "pressed by tag 2"}));
}

struct BrokenCase {
    const char* name;
    PropertyList definition;
    const char* message;  // a part of the error
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const BrokenCase& c, std::ostream* out)
{
    *out << c.name;
}

// Takes SetUp, TearDown and loader() from the fixture and adds the parameter.
class BrokenDefinitionTest : public InterfaceLoaderTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenDefinitionTest, FailsWithAReasonAndAwakensNothing)
{
    std::string error;
    auto made = loader().load(GetParam().definition, std::make_shared<Controller>(), &error);
    EXPECT_FALSE(made);
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    // UnknownOutlet and UnknownDestination define a valid TestController, so waking objects before
    // all connections are checked would show here.
    EXPECT_TRUE(events.empty());
}

// The quotes around x are part of the text searched for, so an x inside some other word does not
// count. The case names become test names, for which gtest takes no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Definitions, BrokenDefinitionTest,
    ::testing::Values(
        BrokenCase{"NoObjects", PropertyList(PlistDict{}), "\"objects\""},
        BrokenCase{"UnknownClass", definition({object("x", "NoSuchClass")}), "NoSuchClass"},
        BrokenCase{"DuplicateId", definition({object("x", "NSView"), object("x", "NSView")}), "\"x\""},
        BrokenCase{"UnknownOutlet", definition({object("c", "TestController"), object("b", "NSButton")}, {connection("outlet", "c", "nothing", "b")}), "nothing"},
        BrokenCase{"ActionFromNoControl", definition({object("v", "NSView")}, {connection("action", "v", "pressed", "File's Owner")}), "no control"},
        BrokenCase{"UnknownDestination", definition({object("c", "TestController")}, {connection("outlet", "c", "button", "ghost")}), "unknown object"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
