#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <platform/Image.h>

namespace platform::linux_backend {

// An image decoded by GdkPixbuf. An icns file gives its largest PNG entry; entries in the
// old packed formats or in JPEG 2000 are passed over.
class ImageGdk : public Image {
public:
    // Empty when the file is missing, unreadable or holds no image GdkPixbuf can decode.
    static std::shared_ptr<ImageGdk> load(const std::string& path);
    // The largest PNG entry of an icns container, or none when the data is not one.
    static GdkPixbuf* decodeIcns(std::string_view data);

    // Takes over the reference to pixbuf.
    ImageGdk(std::string path, GdkPixbuf* pixbuf) : m_path(std::move(path)), m_pixbuf(pixbuf) {}
    ~ImageGdk() override;
    ImageGdk(const ImageGdk&) = delete;
    ImageGdk& operator=(const ImageGdk&) = delete;

    const std::string& path() const override { return m_path; }
    GdkPixbuf* pixbuf() const { return m_pixbuf; }

private:
    std::string m_path;
    GdkPixbuf* m_pixbuf;
};

}  // namespace platform::linux_backend
