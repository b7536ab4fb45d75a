/*
 * Turns a node to an angle, choosing the direction once at the start.
 */
#include "platform/actions/RotateTo.h"

#include <cmath>

#include "platform/scene/Node.h"

namespace platform {

std::shared_ptr<RotateTo> RotateTo::create(double duration, double degrees) {
    return std::make_shared<RotateTo>(duration, degrees);
}

RotateTo::RotateTo(double duration, double degrees) : ActionInterval(duration), end_(degrees) {}

ActionPtr RotateTo::clone() const {
    return create(duration_, end_);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = std::fmod(target->getRotation(), 360.0);
    diff_ = std::fmod(end_ - start_, 360.0);
    // From 350 to 10 the difference is -340, which becomes 20, so the turn runs on to 370 instead
    // of going back. A difference of exactly 180 or -180 keeps its sign.
    if (diff_ > 180) diff_ -= 360;
    if (diff_ < -180) diff_ += 360;
}

void RotateTo::update(double t) {
    if (target_) target_->setRotation(start_ + diff_ * t);
}

}  // namespace platform
