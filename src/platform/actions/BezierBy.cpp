/*
 * Evaluates the curve for x and y separately and places the target through track_, which is
 * started again with each run.
 */
#include "platform/actions/BezierBy.h"

#include "platform/scene/Node.h"

namespace platform {

std::shared_ptr<BezierBy> BezierBy::create(double duration, const BezierConfig& config) {
    return std::make_shared<BezierBy>(duration, config);
}

BezierBy::BezierBy(double duration, const BezierConfig& config) : ActionInterval(duration), config_(config) {}

ActionPtr BezierBy::clone() const {
    return create(duration_, config_);
}

// The four weights add up to 1: at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
double BezierBy::bezierAt(double a, double b, double c, double d, double t) {
    const double u = 1 - t;
    return u * u * u * a + 3 * t * u * u * b + 3 * t * t * u * c + t * t * t * d;
}

void BezierBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    track_.start(*target);
}

void BezierBy::update(double t) {
    if (!target_) return;
    // The first point is 0 because the curve is an offset from the start.
    const double x = bezierAt(0, config_.controlPoint1.x, config_.controlPoint2.x, config_.endPosition.x, t);
    const double y = bezierAt(0, config_.controlPoint1.y, config_.controlPoint2.y, config_.endPosition.y, t);
    track_.place(*target_, Vec2(x, y));
}

}  // namespace platform
