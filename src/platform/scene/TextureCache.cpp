/*
 * Keeps one shared map of textures by key and fills it from image files or from sizes given by
 * code. addImage answers from the map first, then finds the file, reads its bytes and takes the
 * size from them. Each failure is logged and gives null. addImageAsync runs the same path later
 * from the scheduler.
 */
#include "platform/scene/TextureCache.h"

#include "platform/Console.h"
#include "platform/FileUtils.h"
#include "platform/Scheduler.h"
#include "platform/scene/ImageInfo.h"

namespace platform {

TextureCache& TextureCache::shared() {
    static TextureCache cache;
    return cache;
}

TexturePtr TextureCache::addImage(const std::string& filename) {
    if (filename.empty()) {
        Console::shared().print("[ERR] TextureCache: empty image name");
        return nullptr;
    }
    // The key is the name as given, so a texture put there by addTexture is returned without
    // looking for a file.
    if (const auto found = textures_.find(filename); found != textures_.end()) return found->second;
    FileUtils& files = FileUtils::shared();
    const std::string path = files.fullPathForFilename(filename);
    if (path.empty()) {
        Console::shared().print("[ERR] TextureCache: image not found: " + filename);
        return nullptr;
    }
    std::string bytes;
    try {
        bytes = files.getStringFromFile(path);
    } catch (const std::exception& e) {
        Console::shared().print("[ERR] TextureCache: cannot read " + filename + ": " + e.what());
        return nullptr;
    }
    std::string why;
    const auto info = ImageInfo::read(bytes, &why);
    if (!info) {
        Console::shared().print("[ERR] TextureCache: cannot read " + filename + ": " + why);
        return nullptr;
    }
    auto texture = std::make_shared<Texture>(filename, path, info->width, info->height);
    // Stored on success only, so a name that failed is tried, and logged, again at the next call.
    textures_[filename] = texture;
    return texture;
}

void TextureCache::addImageAsync(const std::string& filename, std::function<void(const TexturePtr&)> done) {
    // The frame loop goes on meanwhile; the scheduler's guard covers `done`.
    Scheduler::shared().scheduleOnce(
        [this, filename, done = std::move(done)](double) {
            // The name was captured by value, as the caller's string may be gone by now.
            const TexturePtr texture = addImage(filename);
            if (done) done(texture);
        },
        0);
}

TexturePtr TextureCache::addTexture(const std::string& key, int pixelsWide, int pixelsHigh) {
    // A negative size becomes 0, and the path is empty because no file stands behind the texture.
    auto texture = std::make_shared<Texture>(key, "", pixelsWide < 0 ? 0 : pixelsWide, pixelsHigh < 0 ? 0 : pixelsHigh);
    textures_[key] = texture;
    return texture;
}

TexturePtr TextureCache::getTextureForKey(const std::string& key) const {
    const auto found = textures_.find(key);
    return found == textures_.end() ? nullptr : found->second;
}

void TextureCache::removeTextureForKey(const std::string& key) {
    textures_.erase(key);
}

void TextureCache::removeUnusedTextures() {
    // A count of 1 is the map's own reference, so nobody else holds the texture.
    std::erase_if(textures_, [](const auto& entry) { return entry.second.use_count() == 1; });
}

void TextureCache::removeAllTextures() {
    textures_.clear();
}

std::vector<std::string> TextureCache::keys() const {
    std::vector<std::string> out;
    for (const auto& [key, texture] : textures_) out.push_back(key);
    return out;
}

}  // namespace platform
