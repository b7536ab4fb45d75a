/*
 * Marks sprites with their family and changes a sprite's texture by name, trying the frame cache
 * before treating the name as a file.
 */
#include "lib/SpriteExt.h"

#include "platform/scene/SpriteFrameCache.h"

namespace qz {

platform::SpritePtr SpriteExt::extend(const platform::SpritePtr& sprite) {
    if (!sprite) throw Error("extend: no sprite");
    setFamily(*sprite, NodeFamily::Sprite);
    return sprite;
}

SpriteExt::SpriteExt(platform::SpritePtr sprite) : NodeExt(sprite), sprite_(std::move(sprite)) {}

SpriteExt& SpriteExt::setTextureFromFrameCache(const std::string& name) {
    if (platform::SpriteFramePtr frame = platform::SpriteFrameCache::shared().getSpriteFrameByName(name)) {
        // Passes on only the texture, not the frame's rectangle.
        sprite_->setTexture(frame->getTexture());
    } else {
        sprite_->setTexture(name);
    }
    return *this;
}

}  // namespace qz
