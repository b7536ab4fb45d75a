/*
 * Turns a node by a fixed number of degrees from the rotation it has at the start.
 */
#include "platform/actions/RotateBy.h"

#include "platform/scene/Node.h"

namespace platform {

std::shared_ptr<RotateBy> RotateBy::create(double duration, double degrees) {
    return std::make_shared<RotateBy>(duration, degrees);
}

RotateBy::RotateBy(double duration, double degrees) : ActionInterval(duration), delta_(degrees) {}

ActionPtr RotateBy::clone() const {
    return create(duration_, delta_);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
}

void RotateBy::update(double t) {
    // Counted from start_, so a rotation set elsewhere during the run is overwritten. A delta of
    // 720 makes two full turns.
    if (target_) target_->setRotation(start_ + delta_ * t);
}

}  // namespace platform
