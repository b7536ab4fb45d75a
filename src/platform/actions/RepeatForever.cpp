/*
 * Drives an inner action by step rather than update and restarts it whenever it is done. Its own
 * duration is 0 and isDone says false, so it goes on until stopped.
 */
#include "platform/actions/RepeatForever.h"

#include <algorithm>

#include "platform/scene/SceneError.h"

namespace platform {

std::shared_ptr<RepeatForever> RepeatForever::create(const FiniteTimeActionPtr& action) {
    return std::make_shared<RepeatForever>(action);
}

RepeatForever::RepeatForever(FiniteTimeActionPtr action) : ActionInterval(0), inner_(std::move(action)) {
    if (!inner_) throw SceneError("RepeatForever: the action is null");
}

ActionPtr RepeatForever::clone() const {
    return create(std::static_pointer_cast<FiniteTimeAction>(inner_->clone()));
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    if (inner_->isRunning()) inner_->stop();
    ActionInterval::stop();
}

void RepeatForever::step(double dt) {
    inner_->step(dt);
    // A frame longer than one run finishes as many runs as fit in it.
    for (int guardCount = 0; target_ && inner_->isDone() && guardCount < 10000; ++guardCount) {
        // Read before the restart below. A run of 0.5 s with 1.2 s elapsed leaves 0.7 for the
        // next, and that one leaves 0.2 for the third.
        double over = 0;
        if (const auto* interval = dynamic_cast<const ActionInterval*>(inner_.get())) {
            over = std::max(0.0, interval->getElapsed() - interval->getDuration());
        }
        if (inner_->isRunning()) inner_->stop();
        if (!target_) return;
        inner_->startWithTarget(target_);
        // An action of zero length waits for the next frame here; looping on would run it again
        // and again in this one.
        if (inner_->getDuration() <= 0 || over <= kEpsilon) return;
        inner_->step(over);
    }
}

}  // namespace platform
