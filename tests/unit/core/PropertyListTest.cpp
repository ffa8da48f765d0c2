/*
 * Checks that property lists survive being written and read again, that lookups respect the kind
 * of a value, and that bad input gives no value. The first two share one sample dictionary; the
 * last works on files in a temporary folder.
 */
#include <gtest/gtest.h>

#include <string>

#include <platform/PropertyList.h>

#include "TemporaryFolder.h"

using platform::PlistArray;
using platform::PlistData;
using platform::PlistDict;
using platform::PropertyList;

namespace {

// Holds what an encoder could spoil: XML markup characters, a character of four UTF-8 bytes, the
// byte values 0 and 255, and a false nested two levels down.
PropertyList sample()
{
    return PropertyList(PlistDict{
        {"CFBundleIdentifier", PropertyList("com.corvella.CorvelLauncher")},
        {"text", PropertyList("a < b & \"c\" \xF0\x9F\x98\x80")},
        {"count", PropertyList(42)},
        {"ratio", PropertyList(0.5)},
        {"flag", PropertyList(true)},
        {"blob", PropertyList(PlistData{{0, 1, 254, 255}})},
        {"list", PropertyList(PlistArray{PropertyList("x"), PropertyList(PlistDict{{"k", PropertyList(false)}})})},
    });
}

TEST(PropertyListTest, RoundTripsThroughXmlAndBinary)
{
    const PropertyList value = sample();
    EXPECT_EQ(PropertyList::parse(value.toXml()), value);
    EXPECT_EQ(PropertyList::parse(value.toBinary()), value);
}

TEST(PropertyListTest, TypedLookupsGiveNothingForOtherKinds)
{
    const PropertyList value = sample();
    EXPECT_EQ(value.stringForKey("text"), "a < b & \"c\" \xF0\x9F\x98\x80");
    // The number 42 is present but is not turned into "42".
    EXPECT_EQ(value.stringForKey("count"), std::nullopt);
    EXPECT_EQ(value.stringForKey("missing"), std::nullopt);
    EXPECT_EQ(value.integerForKey("count"), 42);
    EXPECT_EQ(PropertyList("not a dictionary").stringForKey("text"), std::nullopt);
}

TEST(PropertyListTest, ReadingRejectsWhatIsNoPropertyList)
{
    testsupport::TemporaryFolder folder;
    testsupport::writeFile(folder / "junk.plist", "this is not a plist");
    std::string error;
    EXPECT_EQ(PropertyList::readFile(folder / "junk.plist", &error), std::nullopt);
    EXPECT_NE(error.find("junk.plist"), std::string::npos);
    EXPECT_EQ(PropertyList::readFile(folder / "missing.plist", &error), std::nullopt);
    // error still held the first message before this call, so finding the new name shows that it
    // was replaced or extended.
    EXPECT_NE(error.find("missing.plist"), std::string::npos);
    EXPECT_EQ(PropertyList::parse(""), std::nullopt);
}

}  // namespace
