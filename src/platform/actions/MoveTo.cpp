/*
 * Reduces a move to a fixed point to a relative move whose delta is worked out at the start.
 */
#include "platform/actions/MoveTo.h"

#include "platform/scene/Node.h"

namespace platform {

std::shared_ptr<MoveTo> MoveTo::create(double duration, const Vec2& position) {
    return std::make_shared<MoveTo>(duration, position);
}

MoveTo::MoveTo(double duration, const Vec2& position) : MoveBy(duration, {0, 0}), end_(position) {}

ActionPtr MoveTo::clone() const {
    return create(duration_, end_);
}

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    // Worked out once, so a push from elsewhere during the run shifts the end point too.
    delta_ = end_ - target->getPosition();
}

}  // namespace platform
