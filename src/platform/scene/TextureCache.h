#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/scene/Texture.h"

namespace platform {

// The textures in use, by key. Images are found through FileUtils' search path; a missing or
// unreadable image is a logged miss and a null result, never an exception.
class TextureCache {
public:
    static TextureCache& shared();

    // The texture of `filename`, loaded (its header read) on first use; null when missing.
    TexturePtr addImage(const std::string& filename);
    // Loads `filename` as addImage does, on a later frame of the scheduler, then calls `done` with
    // the texture, or null when the image is missing. Loads asked for together finish in order.
    void addImageAsync(const std::string& filename, std::function<void(const TexturePtr&)> done);
    // A texture made by code (tests, generated images) under `key`; replaces one of that key.
    TexturePtr addTexture(const std::string& key, int pixelsWide, int pixelsHigh);
    TexturePtr getTextureForKey(const std::string& key) const;
    bool hasKey(const std::string& key) const { return textures_.count(key) != 0; }
    void removeTextureForKey(const std::string& key);
    // Drops every texture that nothing but the cache holds.
    void removeUnusedTextures();
    void removeAllTextures();
    std::size_t size() const { return textures_.size(); }
    std::vector<std::string> keys() const;

private:
    std::map<std::string, TexturePtr> textures_;
};

}  // namespace platform
