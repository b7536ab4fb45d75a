/*
 * Converts the absolute points to offsets at each start, then leaves the movement to BezierBy.
 */
#include "platform/actions/BezierTo.h"

#include "platform/scene/Node.h"

namespace platform {

std::shared_ptr<BezierTo> BezierTo::create(double duration, const BezierConfig& config) {
    return std::make_shared<BezierTo>(duration, config);
}

BezierTo::BezierTo(double duration, const BezierConfig& config) : BezierBy(duration, config), absolute_(config) {}

ActionPtr BezierTo::clone() const {
    // Uses absolute_, because config_ holds offsets after a start.
    return create(duration_, absolute_);
}

void BezierTo::startWithTarget(Node* target) {
    BezierBy::startWithTarget(target);
    const Vec2 from = target->getPosition();
    // From (100, 50), an end point of (300, 50) becomes the offset (200, 0).
    config_.controlPoint1 = absolute_.controlPoint1 - from;
    config_.controlPoint2 = absolute_.controlPoint2 - from;
    config_.endPosition = absolute_.endPosition - from;
}

}  // namespace platform
