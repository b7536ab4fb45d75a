/*
 * Stores a texture's key, path and pixel size without opening the file.
 */
#include "platform/scene/Texture.h"

namespace platform {

Texture::Texture(std::string key, std::string path, int pixelsWide, int pixelsHigh)
    : key_(std::move(key)), path_(std::move(path)), wide_(pixelsWide), high_(pixelsHigh) {}

}  // namespace platform
