/*
 * Blends a node's colour from the one read at the start to a fixed one, channel by channel.
 */
#include "platform/actions/TintTo.h"

#include <cmath>

#include "platform/scene/Node.h"

namespace platform {

std::shared_ptr<TintTo> TintTo::create(double duration, const Color3B& color) {
    return std::make_shared<TintTo>(duration, color);
}

std::shared_ptr<TintTo> TintTo::create(double duration, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return create(duration, Color3B{r, g, b});
}

TintTo::TintTo(double duration, const Color3B& color) : ActionInterval(duration), to_(color) {}

ActionPtr TintTo::clone() const {
    return create(duration_, to_);
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getColor();
}

void TintTo::update(double t) {
    if (!target_) return;
    auto mix = [t](std::uint8_t a, std::uint8_t b) {
        // From 200 to 100 at t = 0.25 gives 175. For t from 0 to 1 the result stays between the
        // two ends, so it fits the byte.
        return static_cast<std::uint8_t>(std::lround(a + (static_cast<double>(b) - a) * t));
    };
    target_->setColor({mix(from_.r, to_.r), mix(from_.g, to_.g), mix(from_.b, to_.b)});
}

}  // namespace platform
