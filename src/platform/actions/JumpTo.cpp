/*
 * Turns a jump to a fixed point into a relative one by working out the delta at each start.
 */
#include "platform/actions/JumpTo.h"

#include "platform/scene/Node.h"

namespace platform {

std::shared_ptr<JumpTo> JumpTo::create(double duration, const Vec2& position, double height, unsigned jumps) {
    return std::make_shared<JumpTo>(duration, position, height, jumps);
}

JumpTo::JumpTo(double duration, const Vec2& position, double height, unsigned jumps)
    : JumpBy(duration, {0, 0}, height, jumps), end_(position) {}

ActionPtr JumpTo::clone() const {
    return create(duration_, end_, height_, jumps_);
}

void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    // Replaces the {0, 0} given to the base, so a restart from another place still heads for end_.
    delta_ = end_ - target->getPosition();
}

}  // namespace platform
