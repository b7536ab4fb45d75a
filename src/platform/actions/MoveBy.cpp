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
    start_ = previous_ = target->getPosition();
}

void MoveBy::update(double t) {
    if (!target_) return;
    // What moved the node since the last frame (another action, the game) is kept.
    const Vec2 current = target_->getPosition();
    start_ += current - previous_;
    const Vec2 next = start_ + delta_ * t;
    target_->setPosition(next);
    previous_ = next;
}

}  // namespace platform
