/*
 * Keeps the texture, its shown rectangle, the source frame, the missing name and the content size
 * in step as the image changes. The setters by name look the image up in a cache and hand a hit to
 * the setter by object, while a miss goes to clearImage. draw then turns the current state into
 * one quad for the renderer.
 */
#include "platform/scene/Sprite.h"

#include "platform/Console.h"
#include "platform/scene/Renderer.h"
#include "platform/scene/SpriteFrameCache.h"
#include "platform/scene/TextureCache.h"

namespace platform {

std::shared_ptr<Sprite> Sprite::create() {
    return make<Sprite>();
}

std::shared_ptr<Sprite> Sprite::create(const std::string& filename) {
    auto sprite = make<Sprite>();
    sprite->setTexture(filename);
    return sprite;
}

std::shared_ptr<Sprite> Sprite::createWithTexture(const TexturePtr& texture) {
    auto sprite = make<Sprite>();
    sprite->setTexture(texture);
    return sprite;
}

std::shared_ptr<Sprite> Sprite::createWithSpriteFrame(const SpriteFramePtr& frame) {
    auto sprite = make<Sprite>();
    sprite->setSpriteFrame(frame);
    return sprite;
}

std::shared_ptr<Sprite> Sprite::createWithSpriteFrameName(const std::string& name) {
    auto sprite = make<Sprite>();
    sprite->setSpriteFrame(name);
    return sprite;
}

Sprite::Sprite() {
    setAnchorPoint({0.5, 0.5});
}

// Resets what describes the image but leaves the flips and repeat wrapping, which apply to the
// next image as well.
void Sprite::clearImage(const std::string& missingName) {
    texture_.reset();
    frame_.reset();
    rect_ = {};
    rotated_ = false;
    missing_ = missingName;
    setContentSize({0, 0});
}

void Sprite::setTexture(const std::string& filename) {
    // The cache logs the miss with its reason.
    const TexturePtr texture = TextureCache::shared().addImage(filename);
    if (!texture) {
        clearImage(filename);
        return;
    }
    setTexture(texture);
}

void Sprite::setTexture(const TexturePtr& texture) {
    if (!texture) {
        // A null texture is a request for an empty sprite, not a failed lookup, so no missing name
        // is kept.
        clearImage("");
        return;
    }
    texture_ = texture;
    // A frame from an earlier image must go, or getSpriteFrame would still return it.
    frame_.reset();
    missing_.clear();
    rotated_ = false;
    rect_ = Rect({0, 0}, texture->getContentSize());
    setContentSize(rect_.size);
}

void Sprite::setSpriteFrame(const SpriteFramePtr& frame) {
    if (!frame) {
        clearImage("");
        return;
    }
    texture_ = frame->getTexture();
    // Keeping the frame lets getSpriteFrame return the same object, and counts as a use for
    // SpriteFrameCache::removeUnusedSpriteFrames.
    frame_ = frame;
    missing_.clear();
    rect_ = frame->getRect();
    rotated_ = frame->isRotated();
    setContentSize(frame->getOriginalSize());
}

void Sprite::setSpriteFrame(const std::string& frameName) {
    const SpriteFramePtr frame = SpriteFrameCache::shared().getSpriteFrameByName(frameName);
    if (!frame) {
        Console::shared().print("[ERR] Sprite: sprite frame not found: " + frameName);
        clearImage(frameName);
        return;
    }
    setSpriteFrame(frame);
}

void Sprite::setTextureRect(const Rect& rect) {
    // A bad rectangle changes nothing. Finiteness is tested separately because a NaN would pass
    // the comparisons with zero.
    if (!rect.origin.isFinite() || !rect.size.isFinite() || rect.size.width < 0 || rect.size.height < 0) {
        Console::shared().print("[ERR] Sprite: bad texture rectangle");
        return;
    }
    rect_ = rect;
    // The frame no longer matches the rectangle, so getSpriteFrame has to build a new one.
    frame_.reset();
    setContentSize(rect.size);
}

SpriteFramePtr Sprite::getSpriteFrame() const {
    if (frame_) return frame_;
    if (!texture_) return nullptr;
    // Calls the constructor through make_shared, not SpriteFrame::create, which throws for a
    // rectangle running past the texture, as repeat wrapping allows. A new object results on each
    // such call.
    return std::make_shared<SpriteFrame>(texture_, rect_, rotated_, Vec2(0, 0), getContentSize());
}

bool Sprite::isFrameDisplayed(const SpriteFramePtr& frame) const {
    // Compares the texture and rectangle rather than the frame's identity, so two separate frames
    // of the same area both match.
    return frame && texture_ && frame->getTexture() == texture_ && frame->getRect() == rect_;
}

void Sprite::draw(Renderer& renderer, const AffineTransform& nodeToWorld, std::uint8_t opacity, const Color3B& color) {
    // A sprite with a missing name still sends a quad without a texture; one that is simply empty
    // sends nothing.
    if (!texture_ && missing_.empty()) return;
    DrawQuad quad;
    quad.texture = texture_.get();
    quad.missingName = missing_;
    quad.textureRect = rect_;
    quad.rect = Rect({0, 0}, getContentSize());
    quad.transform = nodeToWorld;
    quad.color = color;
    quad.opacity = opacity;
    quad.flippedX = flippedX_;
    quad.flippedY = flippedY_;
    quad.repeat = repeat_;
    renderer.drawQuad(quad);
}

}  // namespace platform
