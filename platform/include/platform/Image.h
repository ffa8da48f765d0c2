#pragma once

#include <memory>
#include <string>

namespace platform {

// An image loaded from a file.
class Image {
public:
    virtual ~Image() = default;
    // Loads the file through the installed platform; empty when missing or unreadable.
    static std::shared_ptr<Image> initWithContentsOfFile(const std::string& path);
    virtual const std::string& path() const = 0;
};

}  // namespace platform
