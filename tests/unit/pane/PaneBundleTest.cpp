#include "PaneFixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include <platform/TextField.h>

#include "QuillarkHost.h"

namespace {

// Shifts in the most significant byte first, so the hex bytes 00 00 00 80 give 128. The cast keeps
// a byte such as 0x89 from being sign-extended over the higher bits.
std::uint32_t bigEndian32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

class PaneBundleTest : public PaneFixture {};

TEST_F(PaneBundleTest, InfoDictionaryNamesThePaneAndItsInterface)
{
    const auto& info = m_bundle->infoDictionary();
    EXPECT_EQ(m_bundle->bundleIdentifier(), quillark::PaneBundleIdentifier);
    EXPECT_EQ(info.stringForKey("NSPrincipalClass"), "QK6MacPrefPane");
    EXPECT_EQ(info.stringForKey("NSMainNibFile"), quillark::MainInterfaceName);
    auto executable = info.stringForKey("CFBundleExecutable");
    ASSERT_TRUE(executable);
    std::ifstream code(m_bundle->bundlePath() + "/Contents/MacOS/" + *executable);
    EXPECT_TRUE(code.good()) << *executable;
}

TEST_F(PaneBundleTest, InterfaceDefinitionConnectsTheViewAndThreeDistinctButtons)
{
    ASSERT_TRUE(m_pane->preferencesAuthView());
    ASSERT_TRUE(m_pane->mainView());
    std::vector<std::shared_ptr<platform::Button>> buttons{
        m_pane->restoreUserPrefsButton(), m_pane->restoreDataButton(), m_pane->restoreFactoryButton()};
    std::vector<std::int64_t> tags;
    for (const auto& button : buttons) {
        ASSERT_TRUE(button);
        EXPECT_EQ(button->target(), m_pane);
        EXPECT_EQ(button->action(), "onRemoveUserPrefs");
        tags.push_back(button->tag());
    }
    EXPECT_EQ(tags, (std::vector<std::int64_t>{1, 0, 2}));
}

// Nobody should have to guess what a button deletes: each is followed by a line of its own.
TEST_F(PaneBundleTest, EachRestoreButtonIsFollowedByItsCaption)
{
    auto view = std::dynamic_pointer_cast<platform::fake::FakeView>(m_pane->mainView());
    ASSERT_TRUE(view);
    const auto& subviews = view->subviews();
    std::set<std::string> captions;
    for (const auto& button : {m_pane->restoreDataButton(), m_pane->restoreUserPrefsButton(), m_pane->restoreFactoryButton()}) {
        auto at = std::find(subviews.begin(), subviews.end(), button);
        ASSERT_NE(at, subviews.end());
        ASSERT_NE(at + 1, subviews.end()) << button->tag();
        auto caption = std::dynamic_pointer_cast<platform::TextField>(*(at + 1));
        ASSERT_TRUE(caption) << button->tag();
        EXPECT_FALSE(caption->stringValue().empty()) << button->tag();
        captions.insert(caption->stringValue());
    }
    EXPECT_EQ(captions.size(), 3u);
}

// 'icns', the total length, then one 'ic07' entry holding a 128x128 PNG.
TEST_F(PaneBundleTest, IconIsAnIcnsContainerWithA128PixelPng)
{
    auto path = m_bundle->pathForImageResource(quillark::SheetIconResource);
    ASSERT_TRUE(path);
    std::ifstream file(*path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The last field read below ends at byte 40.
    ASSERT_GT(bytes.size(), 40u);
    EXPECT_EQ(bytes.substr(0, 4), "icns");
    EXPECT_EQ(bigEndian32(bytes, 4), bytes.size());
    EXPECT_EQ(bytes.substr(8, 4), "ic07");
    // An entry's length counts its own 8-byte header, so only the container's 8 bytes are left
    // out.
    EXPECT_EQ(bigEndian32(bytes, 12), bytes.size() - 8);
    // The image starts after both headers. Its 8-byte signature and a 4-byte chunk length put the
    // chunk type at 28, the width at 32 and the height at 36.
    EXPECT_EQ(bytes.substr(16, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(bytes.substr(28, 4), "IHDR");
    EXPECT_EQ(bigEndian32(bytes, 32), 128u);
    EXPECT_EQ(bigEndian32(bytes, 36), 128u);
}

}  // namespace
