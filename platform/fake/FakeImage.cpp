/*
 * Recognises an image by its first eight bytes, so a shorter file is refused even if it starts
 * with "icns".
 */
#include "FakeImage.h"

#include <fstream>

namespace platform::fake {

std::shared_ptr<FakeImage> FakeImage::load(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    char head[8] = {};
    if (!file.read(head, sizeof head))
        return nullptr;
    const std::string signature(head, sizeof head);
    if (signature.rfind("icns", 0) == 0 || signature == "\x89PNG\r\n\x1a\n")
        return std::make_shared<FakeImage>(path);
    return nullptr;
}

}  // namespace platform::fake
