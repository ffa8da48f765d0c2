/*
 * Checks loading of image files: a plain PNG, and icns containers from which the largest PNG
 * inside is taken, while unusable input gives null. The helpers assemble containers byte by byte
 * around PNGs made in memory. The parameterized test writes each to a temporary folder and
 * compares the width of what was loaded.
 */
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "TemporaryFolder.h"
#include "linux/ImageGdk.h"

using platform::linux_backend::ImageGdk;

namespace {

// The image is square and its width serves as its mark in the tests. The bytes are copied by size,
// since PNG data contains zero bytes.
std::string pngOfWidth(int width)
{
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, width);
    gdk_pixbuf_fill(pixbuf, 0x336699ff);
    gchar* buffer = nullptr;
    gsize size = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr));
    std::string bytes(buffer, size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return bytes;
}

std::string bigEndian(std::uint32_t value)
{
    // Shifting makes the result independent of the machine's byte order: 308 is 0x134 and gives
    // the bytes 00 00 01 34.
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8), static_cast<char>(value)};
}

// The length counts the four type bytes and its own four as well, so a payload of 300 bytes is
// written with length 308.
std::string entry(const std::string& type, const std::string& payload)
{
    return type + bigEndian(static_cast<std::uint32_t>(8 + payload.size())) + payload;
}

std::string icns(const std::string& entries)
{
    return "icns" + bigEndian(static_cast<std::uint32_t>(8 + entries.size())) + entries;
}

int widthOf(const std::shared_ptr<ImageGdk>& image)
{
    // No image has a width of -1, so it can stand for a refused file.
    return image ? gdk_pixbuf_get_width(image->pixbuf()) : -1;
}

}  // namespace

TEST(ImageGdk, LoadsThePaneIcon)
{
    const std::string path = PANE_BUNDLE_DIR "/Contents/Resources/Quillark.icns";
    auto image = ImageGdk::load(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->path(), path);
    EXPECT_EQ(gdk_pixbuf_get_width(image->pixbuf()), 128);
    EXPECT_EQ(gdk_pixbuf_get_height(image->pixbuf()), 128);
}

struct FileCase {
    const char* name;
    std::string bytes;
    int width;  // -1: refused
};

class ImageGdkFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(ImageGdkFile, LoadsImagesAndRefusesTheRest)
{
    testsupport::TemporaryFolder folder;
    testsupport::writeFile(folder / "file", GetParam().bytes);
    EXPECT_EQ(widthOf(ImageGdk::load(folder / "file")), GetParam().width);
}

// In the first icns case the 64 pixel image sits between two smaller ones, so neither the first
// nor the last entry can win by position. Cutting a file to 40 bytes leaves two 8-byte headers and
// 24 bytes of PNG, less than the entry's length claims. The broken PNG is cut before it is
// wrapped, so there the lengths agree and only decoding can fail.
INSTANTIATE_TEST_SUITE_P(Files, ImageGdkFile,
    ::testing::Values(FileCase {"png", pngOfWidth(24), 24},
        FileCase {"icns_largest_png_wins", icns(entry("ic07", pngOfWidth(32)) + entry("ic09", pngOfWidth(64)) + entry("ic08", pngOfWidth(16))), 64},
        FileCase {"icns_skips_entries_that_are_not_png", icns(entry("is32", std::string(300, '\x7f')) + entry("ic07", pngOfWidth(20))), 20},
        FileCase {"icns_entry_longer_than_the_file_stops", icns(entry("ic07", pngOfWidth(20))).substr(0, 40), -1},
        FileCase {"icns_without_png", icns(entry("is32", std::string(300, '\x7f'))), -1},
        FileCase {"icns_with_a_broken_png", icns(entry("ic07", pngOfWidth(20).substr(0, 30))), -1},
        FileCase {"junk", "this is no image at all\n", -1},
        FileCase {"empty", "", -1}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ImageGdk, RefusesAMissingFile)
{
    testsupport::TemporaryFolder folder;
    EXPECT_FALSE(ImageGdk::load(folder / "absent.icns"));
}
