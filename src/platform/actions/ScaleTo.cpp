/*
 * Moves both scales in a straight line from those read at the start to the end values, which
 * ScaleBy sets only after the start.
 */
#include "platform/actions/ScaleTo.h"

#include "platform/scene/Node.h"

namespace platform {

std::shared_ptr<ScaleTo> ScaleTo::create(double duration, double scale) {
    return create(duration, scale, scale);
}

std::shared_ptr<ScaleTo> ScaleTo::create(double duration, double sx, double sy) {
    return std::make_shared<ScaleTo>(duration, sx, sy);
}

ScaleTo::ScaleTo(double duration, double sx, double sy) : ActionInterval(duration), endX_(sx), endY_(sy) {}

ActionPtr ScaleTo::clone() const {
    return create(duration_, endX_, endY_);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleTo::update(double t) {
    if (!target_) return;
    // The axes run separately, so unequal ends change the node's proportions. From 1 to 3 at t =
    // 0.25 the scale is 1.5.
    target_->setScaleX(startX_ + (endX_ - startX_) * t);
    target_->setScaleY(startY_ + (endY_ - startY_) * t);
}

}  // namespace platform
