/*
 * Writes raw bytes to a file and checks the UTF-8 text that TextFile gives back. A table covers
 * the encodings, one file per case; separate tests cover unreadable paths and a large file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <string>

#include <platform/TextFile.h>

#include "TemporaryFolder.h"

using platform::TextFile;

namespace {

struct DecodingCase {
    const char* name;
    std::string bytes;
    std::string text;  // UTF-8
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DecodingCase& c, std::ostream* out)
{
    *out << c.name;
}

// Bytes that are not valid UTF-8 are read as Latin-1 throughout: C0 AF becomes U+00C0 U+00AF. In
// the little-endian case D83D DE00 is a surrogate pair for U+1F600. Lengths are given where a NUL
// would end the literal early, and literals are split where a hex escape would swallow the next
// letter.
const DecodingCase decodingCases[] = {
    {"Utf8", "caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
    {"Utf8ByteOrderMarkDropped", "\xEF\xBB\xBFtext", "text"},
    {"Utf8KeepsNul", std::string("a\0b", 3), std::string("a\0b", 3)},
    {"Utf16LittleEndian", std::string("\xFF\xFE" "A\0\xE9\0=\xD8\0\xDE", 10), "A\xC3\xA9\xF0\x9F\x98\x80"},
    {"Utf16BigEndian", std::string("\xFE\xFF\0A\0\xE9", 6), "A\xC3\xA9"},
    {"Utf16LoneSurrogateBecomesReplacement", std::string("\xFF\xFE\x00\xD8" "A\0", 6), "\xEF\xBF\xBD" "A"},
    {"Latin1", "caf\xE9 \xA3" "5", "caf\xC3\xA9 \xC2\xA3" "5"},
    {"OverlongUtf8IsLatin1", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
    {"EncodedSurrogateIsLatin1", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
    {"TruncatedUtf8IsLatin1", "ab\xE2\x82", "ab\xC3\xA2\xC2\x82"},
    {"Empty", "", ""},
};

class DecodingTest : public ::testing::TestWithParam<DecodingCase> {};

TEST_P(DecodingTest, GivesTheText)
{
    testsupport::TemporaryFolder folder;
    testsupport::writeFile(folder / "doc", GetParam().bytes);
    EXPECT_EQ(TextFile::stringWithContentsOfFile(folder / "doc"), std::optional<std::string>(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Files, DecodingTest, ::testing::ValuesIn(decodingCases),
    [](const auto& p) { return std::string(p.param.name); });

// Differs from the "Empty" case above, where a readable file without bytes gives an empty string.
TEST(TextFileTest, NoTextWhenThePathCannotBeRead)
{
    testsupport::TemporaryFolder folder;
    EXPECT_EQ(TextFile::stringWithContentsOfFile(folder.path()), std::nullopt);
    EXPECT_EQ(TextFile::stringWithContentsOfFile(folder / "missing"), std::nullopt);
    EXPECT_EQ(TextFile::stringWithContentsOfFile(""), std::nullopt);
}

TEST(TextFileTest, ReadsLargeFilesWhole)
{
    testsupport::TemporaryFolder folder;
    // The odd size leaves a partial last block, and the different final byte shows that the end
    // arrived.
    std::string big(3 * 1024 * 1024 + 7, 'x');
    big[big.size() - 1] = 'y';
    testsupport::writeFile(folder / "big", big);
    EXPECT_EQ(TextFile::stringWithContentsOfFile(folder / "big"), big);
}

}  // namespace
