#pragma once

#include <memory>
#include <string>

#include "platform/scene/Geometry.h"

namespace platform {

// An image known to the texture cache. Headless, only its size is read (from the file's header);
// a window renderer loads the pixels itself from `path()`.
class Texture {
public:
    Texture(std::string key, std::string path, int pixelsWide, int pixelsHigh);

    const std::string& key() const { return key_; }    // the name it was added under
    const std::string& path() const { return path_; }  // the full path on disk ("" for made ones)
    int getPixelsWide() const { return wide_; }
    int getPixelsHigh() const { return high_; }
    Size getContentSize() const { return {static_cast<double>(wide_), static_cast<double>(high_)}; }

private:
    std::string key_;
    std::string path_;
    int wide_;
    int high_;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace platform
