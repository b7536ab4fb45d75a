/*
 * Turns factors into end scales at the start and lets ScaleTo do the stepping.
 */
#include "platform/actions/ScaleBy.h"

#include "platform/scene/Node.h"

namespace platform {

std::shared_ptr<ScaleBy> ScaleBy::create(double duration, double factor) {
    return create(duration, factor, factor);
}

std::shared_ptr<ScaleBy> ScaleBy::create(double duration, double fx, double fy) {
    return std::make_shared<ScaleBy>(duration, fx, fy);
}

ScaleBy::ScaleBy(double duration, double fx, double fy) : ScaleTo(duration, 1, 1), factorX_(fx), factorY_(fy) {}

ActionPtr ScaleBy::clone() const {
    return create(duration_, factorX_, factorY_);
}

void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    // Has to follow the base call, which reads startX_ and startY_. A start scale of 2 with a
    // factor of 1.5 ends at 3.
    endX_ = startX_ * factorX_;
    endY_ = startY_ * factorY_;
}

}  // namespace platform
