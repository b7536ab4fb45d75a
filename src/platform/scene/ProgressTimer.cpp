/*
 * Draws a chosen share of a sprite's image as one quad. The setters bring their input into range,
 * so barRect and draw can rely on a percentage of 0 to 100 and on fractions of 0 to 1. In bar mode
 * draw cuts both the rectangle and the matching texture area; in radial mode it passes the whole
 * image and leaves the sweep to the renderer.
 */
#include "platform/scene/ProgressTimer.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Renderer.h"
#include "platform/scene/SceneError.h"

namespace platform {

std::shared_ptr<ProgressTimer> ProgressTimer::create(const SpritePtr& sprite) {
    auto timer = make<ProgressTimer>();
    timer->setSprite(sprite);
    return timer;
}

ProgressTimer::ProgressTimer() {
    setAnchorPoint({0.5, 0.5});
}

// The content size is taken from the sprite at this moment, or becomes zero for a null sprite. A
// later resize of the sprite is not followed until it is set again.
void ProgressTimer::setSprite(const SpritePtr& sprite) {
    sprite_ = sprite;
    setContentSize(sprite ? sprite->getContentSize() : Size());
}

void ProgressTimer::setPercentage(double percentage) {
    // NaN needs its own test because clamp would hand it back unchanged.
    percentage_ = std::isnan(percentage) ? 0.0 : std::clamp(percentage, 0.0, 100.0);
}

void ProgressTimer::setMidpoint(const Vec2& midpoint) {
    // Thrown before the assignment, so the old midpoint survives a refused one.
    if (!midpoint.isFinite()) throw SceneError("ProgressTimer: the midpoint must be finite");
    midpoint_ = {std::clamp(midpoint.x, 0.0, 1.0), std::clamp(midpoint.y, 0.0, 1.0)};
}

void ProgressTimer::setBarChangeRate(const Vec2& rate) {
    if (!rate.isFinite()) throw SceneError("ProgressTimer: the change rate must be finite");
    barChangeRate_ = {std::clamp(rate.x, 0.0, 1.0), std::clamp(rate.y, 0.0, 1.0)};
}

// Works in fractions of the box and scales to node units at the end. With 50 percent, midpoint (0,
// 0.5) and rate (1, 0), x first spans -0.25 to 0.25, is shifted to 0 to 0.5, and y stays 0 to 1:
// the left half.
Rect ProgressTimer::barRect() const {
    // The shown part grows from the midpoint; an axis whose rate is 0 is always shown whole.
    const double alpha = percentage_ / 100.0;
    const Vec2 half((1 - barChangeRate_.x + alpha * barChangeRate_.x) / 2,
                    (1 - barChangeRate_.y + alpha * barChangeRate_.y) / 2);
    Vec2 lo = midpoint_ - half;
    Vec2 hi = midpoint_ + half;
    // An overhang moves the whole span back inside instead of trimming it, so its length still
    // matches the percentage. The far edge must be moved before the near one is reset. The span is
    // at most 1 long, so the shift cannot push it out on the other side.
    if (lo.x < 0) hi.x -= lo.x, lo.x = 0;
    if (hi.x > 1) lo.x -= hi.x - 1, hi.x = 1;
    if (lo.y < 0) hi.y -= lo.y, lo.y = 0;
    if (hi.y > 1) lo.y -= hi.y - 1, hi.y = 1;
    const Size s = getContentSize();
    return {lo.x * s.width, lo.y * s.height, (hi.x - lo.x) * s.width, (hi.y - lo.y) * s.height};
}

void ProgressTimer::draw(Renderer& renderer, const AffineTransform& nodeToWorld, std::uint8_t opacity,
                         const Color3B& color) {
    if (!sprite_ || percentage_ <= 0) return;
    DrawQuad quad;
    quad.texture = sprite_->getTexture().get();
    quad.missingName = sprite_->getMissingName();
    quad.transform = nodeToWorld;
    quad.color = color;
    quad.opacity = opacity;
    const Rect full = sprite_->getTextureRect();
    if (type_ == Type::Bar) {
        const Rect part = barRect();
        const Size s = getContentSize();
        // Texture units per node unit; an empty box gives 0 instead of a division by zero.
        const double kx = s.width > 0 ? full.size.width / s.width : 0;
        const double ky = s.height > 0 ? full.size.height / s.height : 0;
        quad.rect = part;
        // Node y runs up while texture rows run down. In a box and image both 40 high, a part
        // covering y 0 to 10 reads texture rows 30 to 40.
        quad.textureRect = {full.origin.x + part.origin.x * kx, full.origin.y + (s.height - part.getMaxY()) * ky,
                            part.size.width * kx, part.size.height * ky};
    } else {
        quad.rect = Rect({0, 0}, getContentSize());
        quad.textureRect = full;
        quad.radialPercentage = percentage_;
        quad.radialReverse = reverse_;
    }
    renderer.drawQuad(quad);
}

}  // namespace platform
