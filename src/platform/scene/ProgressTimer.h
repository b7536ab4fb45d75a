#pragma once

#include "platform/scene/Sprite.h"

namespace platform {

// Shows part of a sprite: a bar growing from its midpoint along the change rate, or a radial
// sweep clockwise from 12 o'clock (counter-clockwise when reversed).
class ProgressTimer : public Node {
public:
    enum class Type { Radial, Bar };

    static std::shared_ptr<ProgressTimer> create(const SpritePtr& sprite);
    ProgressTimer();
    const char* kindName() const override { return "ProgressTimer"; }

    void setSprite(const SpritePtr& sprite);
    const SpritePtr& getSprite() const { return sprite_; }
    void setType(Type type) { type_ = type; }
    Type getType() const { return type_; }
    // 0 to 100; other values are clamped, NaN counts as 0.
    void setPercentage(double percentage);
    double getPercentage() const { return percentage_; }
    void setMidpoint(const Vec2& midpoint);
    const Vec2& getMidpoint() const { return midpoint_; }
    void setBarChangeRate(const Vec2& rate);
    const Vec2& getBarChangeRate() const { return barChangeRate_; }
    void setReverseDirection(bool reverse) { reverse_ = reverse; }
    bool isReverseDirection() const { return reverse_; }

    // The shown part of the bar in node space (type Bar).
    Rect barRect() const;

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld, std::uint8_t opacity,
              const Color3B& color) override;

private:
    SpritePtr sprite_;
    Type type_ = Type::Radial;
    double percentage_ = 0;
    Vec2 midpoint_{0.5, 0.5};
    Vec2 barChangeRate_{1, 1};
    bool reverse_ = false;
};

}  // namespace platform
