#pragma once

#include <memory>
#include <string>

#include "platform/scene/Geometry.h"
#include "platform/scene/Texture.h"

namespace platform {

// A rectangle of a texture shown by a sprite (one image of a sprite sheet, or a whole image).
class SpriteFrame {
public:
    // `rect` in the texture's pixels; it must lie inside the texture (else SceneError).
    static std::shared_ptr<SpriteFrame> create(const TexturePtr& texture, const Rect& rect);
    static std::shared_ptr<SpriteFrame> create(const TexturePtr& texture, const Rect& rect, bool rotated,
                                               const Vec2& offset, const Size& originalSize);
    SpriteFrame(TexturePtr texture, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize);

    const TexturePtr& getTexture() const { return texture_; }
    const Rect& getRect() const { return rect_; }
    bool isRotated() const { return rotated_; }
    const Vec2& getOffset() const { return offset_; }
    // The untrimmed size of the image; the sprite takes it as its content size.
    const Size& getOriginalSize() const { return originalSize_; }

private:
    TexturePtr texture_;
    Rect rect_;
    bool rotated_;
    Vec2 offset_;
    Size originalSize_;
};

using SpriteFramePtr = std::shared_ptr<SpriteFrame>;

}  // namespace platform
