/*
 * Reads a whole image file into memory and decodes it to a GdkPixbuf. Data starting with "icns" is
 * walked entry by entry, its PNG payloads are decoded and the widest one wins; other data goes to
 * a loader that works out the format itself. The reference gained on either path passes to the
 * ImageGdk, whose destructor drops it.
 */
#include "ImageGdk.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <utility>

namespace platform::linux_backend {

namespace {

constexpr std::string_view pngSignature("\x89PNG\r\n\x1a\n", 8);

std::uint32_t bigEndian32(std::string_view data, std::size_t at)
{
    // Going through unsigned char stops sign extension: a byte of 0x89 in a signed char would set
    // the upper bits too.
    auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + i])); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

GdkPixbuf* decodePng(std::string_view bytes)
{
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader)
        return nullptr;
    GdkPixbuf* pixbuf = nullptr;
    const bool written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
    // Close comes first in the test so that it runs even after a failed write; a loader must be
    // closed before its last reference goes.
    if (gdk_pixbuf_loader_close(loader, nullptr) && written) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        if (pixbuf)
            g_object_ref(pixbuf);
    }
    g_object_unref(loader);
    return pixbuf;
}

}  // namespace

ImageGdk::~ImageGdk()
{
    g_object_unref(m_pixbuf);
}

GdkPixbuf* ImageGdk::decodeIcns(std::string_view data)
{
    if (data.size() < 8 || data.substr(0, 4) != "icns")
        return nullptr;
    // The header's length is trusted only as far as the data goes.
    const std::size_t end = std::min<std::size_t>(bigEndian32(data, 4), data.size());
    GdkPixbuf* best = nullptr;
    std::size_t at = 8;
    while (at + 8 <= end) {
        const std::size_t length = bigEndian32(data, at + 4);
        // The length counts the entry's own 8-byte header: at 8 with length 24, the payload is 16
        // bytes and the next entry starts at 32. Below 8 the subtraction would wrap, and 0 would
        // never advance.
        if (length < 8 || length > end - at)
            break;
        std::string_view payload = data.substr(at + 8, length - 8);
        if (payload.substr(0, pngSignature.size()) == pngSignature) {
            GdkPixbuf* candidate = decodePng(payload);
            // After the swap candidate holds the loser, so the unref below frees whichever is not
            // kept; equal widths keep the earlier entry.
            if (candidate && (!best || gdk_pixbuf_get_width(candidate) > gdk_pixbuf_get_width(best)))
                std::swap(candidate, best);
            if (candidate)
                g_object_unref(candidate);
        }
        at += length;
    }
    return best;
}

std::shared_ptr<ImageGdk> ImageGdk::load(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return nullptr;
    const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return nullptr;
    GdkPixbuf* pixbuf = nullptr;
    if (data.rfind("icns", 0) == 0) {
        pixbuf = decodeIcns(data);
    } else {
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
        const bool written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(data.data()), data.size(), nullptr);
        if (gdk_pixbuf_loader_close(loader, nullptr) && written && gdk_pixbuf_loader_get_pixbuf(loader))
            pixbuf = GDK_PIXBUF(g_object_ref(gdk_pixbuf_loader_get_pixbuf(loader)));
        g_object_unref(loader);
    }
    if (!pixbuf)
        return nullptr;
    return std::make_shared<ImageGdk>(path, pixbuf);
}

}  // namespace platform::linux_backend
