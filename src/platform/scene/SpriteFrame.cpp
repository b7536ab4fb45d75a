/*
 * Validates a texture rectangle before making a frame of it; the short create delegates to the
 * full one, and bad input throws SceneError.
 */
#include "platform/scene/SpriteFrame.h"

#include "platform/scene/SceneError.h"

namespace platform {

std::shared_ptr<SpriteFrame> SpriteFrame::create(const TexturePtr& texture, const Rect& rect) {
    return create(texture, rect, false, {0, 0}, rect.size);
}

std::shared_ptr<SpriteFrame> SpriteFrame::create(const TexturePtr& texture, const Rect& rect, bool rotated,
                                                 const Vec2& offset, const Size& originalSize) {
    if (!texture) throw SceneError("SpriteFrame: no texture");
    const Size box = texture->getContentSize();
    // A rotated frame lies on its side in the texture, so its sides are swapped for the bounds
    // check. A 40 by 20 rectangle at (10, 0) covers x up to 30 and y up to 40.
    const double w = rotated ? rect.size.height : rect.size.width;
    const double h = rotated ? rect.size.width : rect.size.height;
    if (!rect.origin.isFinite() || !rect.size.isFinite() || rect.origin.x < 0 || rect.origin.y < 0 || w < 0 || h < 0 ||
        rect.origin.x + w > box.width || rect.origin.y + h > box.height) {
        throw SceneError("SpriteFrame: rectangle outside the texture " + texture->key());
    }
    if (!offset.isFinite() || !originalSize.isFinite() || originalSize.width < 0 || originalSize.height < 0) {
        throw SceneError("SpriteFrame: bad offset or original size for " + texture->key());
    }
    return std::make_shared<SpriteFrame>(texture, rect, rotated, offset, originalSize);
}

// Checks nothing itself, which lets Sprite wrap rectangles that create would refuse.
SpriteFrame::SpriteFrame(TexturePtr texture, const Rect& rect, bool rotated, const Vec2& offset,
                         const Size& originalSize)
    : texture_(std::move(texture)), rect_(rect), rotated_(rotated), offset_(offset), originalSize_(originalSize) {}

}  // namespace platform
