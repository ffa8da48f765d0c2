#pragma once

#include <memory>
#include <string>

#include <platform/Image.h>

namespace platform::fake {

// An image file recognised by its signature (PNG, icns); its pixels are not decoded.
class FakeImage : public Image {
public:
    // Empty when the file is missing, unreadable or of another kind.
    static std::shared_ptr<FakeImage> load(const std::string& path);

    explicit FakeImage(std::string path) : m_path(std::move(path)) {}
    const std::string& path() const override { return m_path; }

private:
    std::string m_path;
};

}  // namespace platform::fake
