/*
 * Checks how TextFile turns file contents into UTF-8 text and which paths it refuses. A table of
 * byte sequences and expected texts drives one parameterised test, where each case writes its
 * bytes to a fresh temporary folder and reads them back. The plain tests cover paths that give no
 * text, special files that must be turned down, and a large file.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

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

// Bytes that contain NUL are built with an explicit length, since a plain literal would end at the
// first NUL; a changed literal needs its length changed too. Literals are split where a letter or
// digit follows a hex escape, which would otherwise swallow it.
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
    // The expected text is wrapped in an optional, so an empty file must give an empty text and
    // not "no text".
    EXPECT_EQ(TextFile::stringWithContentsOfFile(folder / "doc"), std::optional<std::string>(GetParam().text));
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Files, DecodingTest, ::testing::ValuesIn(decodingCases),
    [](const auto& p) { return std::string(p.param.name); });

TEST(TextFileTest, NoTextWhenThePathCannotBeRead)
{
    testsupport::TemporaryFolder folder;
    EXPECT_EQ(TextFile::stringWithContentsOfFile(folder.path()), std::nullopt);
    EXPECT_EQ(TextFile::stringWithContentsOfFile(folder / "missing"), std::nullopt);
    EXPECT_EQ(TextFile::stringWithContentsOfFile(""), std::nullopt);
}

// Each of these would block or never end if it were read: a FIFO whose writer stays open, a
// device. None is read; a link is judged by what it leads to.
TEST(TextFileTest, NoTextFromAnythingButARegularFile)
{
    testsupport::TemporaryFolder folder;
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    // Held open for writing, with something in it, so a read would wait for more for ever.
    const int writer = ::open((folder / "fifo").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    // Four bytes fit in the pipe's buffer, so this returns although nobody reads.
    ASSERT_EQ(::write(writer, "text", 4), 4);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string socketPath = folder / "socket";
    // sun_path has a fixed size. A temporary path too long for it stops the test here, before the
    // copy, which includes the closing NUL.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // Binding is enough to create the socket's entry in the folder; nothing has to listen or
    // connect.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    folder.makeLink(folder / "fifo", "link-to-fifo");
    folder.makeLink("/dev/null", "link-to-device");

    for (const std::string& path : {folder / "fifo", folder / "link-to-fifo", std::string("/dev/null"),
             folder / "link-to-device", socketPath})
        EXPECT_EQ(TextFile::stringWithContentsOfFile(path), std::nullopt) << path;
    ::close(listener);
    ::close(writer);

    // The counterpart to the refusals above: a link as such is no reason to refuse, as long as it
    // ends at a regular file.
    folder.writeFile("regular", "regular text");
    folder.makeLink(folder / "regular", "link-to-regular");
    EXPECT_EQ(TextFile::stringWithContentsOfFile(folder / "link-to-regular"), std::optional<std::string>("regular text"));
}

TEST(TextFileTest, ReadsLargeFilesWhole)
{
    testsupport::TemporaryFolder folder;
    // 3,145,735 bytes: the 7 extra leave a partial last block for any power-of-two buffer of 8
    // bytes or more, and the differing last byte shows whether the tail arrived in place.
    std::string big(3 * 1024 * 1024 + 7, 'x');
    big[big.size() - 1] = 'y';
    testsupport::writeFile(folder / "big", big);
    EXPECT_EQ(TextFile::stringWithContentsOfFile(folder / "big"), big);
}

}  // namespace
