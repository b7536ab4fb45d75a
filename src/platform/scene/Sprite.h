#pragma once

#include <string>

#include "platform/scene/Node.h"
#include "platform/scene/SpriteFrame.h"

namespace platform {

// An image, or one frame of a sprite sheet. A missing image is a logged error and an empty sprite
// (no texture, zero size) that remembers the name it was asked for.
class Sprite : public Node {
public:
    static std::shared_ptr<Sprite> create();  // empty
    // A file through the search path (the whole image).
    static std::shared_ptr<Sprite> create(const std::string& filename);
    static std::shared_ptr<Sprite> createWithTexture(const TexturePtr& texture);
    static std::shared_ptr<Sprite> createWithSpriteFrame(const SpriteFramePtr& frame);
    // A frame of SpriteFrameCache by name.
    static std::shared_ptr<Sprite> createWithSpriteFrameName(const std::string& name);

    Sprite();
    const char* kindName() const override { return "Sprite"; }

    // Each replaces what the sprite shows and sets its content size to the image's; a miss logs
    // and leaves an empty sprite.
    void setTexture(const std::string& filename);
    void setTexture(const TexturePtr& texture);
    void setSpriteFrame(const SpriteFramePtr& frame);
    void setSpriteFrame(const std::string& frameName);
    // The part of the texture shown; the content size follows it. With repeat wrapping on, the
    // rectangle may run past the image, which then tiles it.
    void setTextureRect(const Rect& rect);
    void setRepeatWrap(bool on) { repeat_ = on; }
    bool isRepeatWrap() const { return repeat_; }

    const TexturePtr& getTexture() const { return texture_; }
    const Rect& getTextureRect() const { return rect_; }
    bool isTextureRectRotated() const { return rotated_; }
    // A frame of what the sprite shows now (null for an empty sprite).
    SpriteFramePtr getSpriteFrame() const;
    bool isFrameDisplayed(const SpriteFramePtr& frame) const;
    // The file or frame name that could not be found ("" when none is missing).
    const std::string& getMissingName() const { return missing_; }

    void setFlippedX(bool flipped) { flippedX_ = flipped; }
    void setFlippedY(bool flipped) { flippedY_ = flipped; }
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld, std::uint8_t opacity,
              const Color3B& color) override;

protected:
    void clearImage(const std::string& missingName);

private:
    TexturePtr texture_;
    Rect rect_;
    bool rotated_ = false;
    SpriteFramePtr frame_;  // the frame set last, when shown as it is
    std::string missing_;
    bool flippedX_ = false;
    bool flippedY_ = false;
    bool repeat_ = false;
};

using SpritePtr = std::shared_ptr<Sprite>;

}  // namespace platform
