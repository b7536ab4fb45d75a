/*
 * Moves a node along a straight line by passing PositionTrack the share of the delta due at t.
 */
#include "platform/actions/MoveBy.h"

#include "platform/scene/Node.h"

namespace platform {

std::shared_ptr<MoveBy> MoveBy::create(double duration, const Vec2& delta) {
    return std::make_shared<MoveBy>(duration, delta);
}

MoveBy::MoveBy(double duration, const Vec2& delta) : ActionInterval(duration), delta_(delta) {}

ActionPtr MoveBy::clone() const {
    return create(duration_, delta_);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    track_.start(*target);
}

void MoveBy::update(double t) {
    if (!target_) return;
    // The offset is the whole way since the start, not the step since the last frame; at t = 0.5
    // it is half of delta_.
    track_.place(*target_, delta_ * t);
}

}  // namespace platform
