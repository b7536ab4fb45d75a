/*
 * Moves a node's opacity in a straight line from the value read at the start to a fixed end value.
 */
#include "platform/actions/FadeTo.h"

#include <cmath>

#include "platform/scene/Node.h"

namespace platform {

std::shared_ptr<FadeTo> FadeTo::create(double duration, std::uint8_t opacity) {
    return std::make_shared<FadeTo>(duration, opacity);
}

FadeTo::FadeTo(double duration, std::uint8_t opacity) : ActionInterval(duration), to_(opacity) {}

ActionPtr FadeTo::clone() const {
    return create(duration_, to_);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getOpacity();
}

void FadeTo::update(double t) {
    if (!target_) return;
    // Worked in double and rounded at the end: from 255 to 0 at t = 0.5 gives 127.5, which lround
    // makes 128.
    const double value = from_ + (static_cast<double>(to_) - from_) * t;
    target_->setOpacity(static_cast<std::uint8_t>(std::lround(value)));
}

}  // namespace platform
