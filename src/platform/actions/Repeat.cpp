/*
 * Maps its own progress onto runs of one inner action. loopsDone_ counts the finished runs, and
 * update starts, steps and stops the inner action as the scaled time passes each whole number.
 */
#include "platform/actions/Repeat.h"

#include <cmath>

#include "platform/scene/SceneError.h"

namespace platform {

namespace {
double repeatedDuration(const FiniteTimeActionPtr& action, unsigned times) {
    // Tested here because this runs for the base initialiser, ahead of the constructor body.
    if (!action) throw SceneError("Repeat: the action is null");
    return action->getDuration() * times;
}
}  // namespace

std::shared_ptr<Repeat> Repeat::create(const FiniteTimeActionPtr& action, unsigned times) {
    return std::make_shared<Repeat>(action, times);
}

Repeat::Repeat(FiniteTimeActionPtr action, unsigned times)
    : ActionInterval(repeatedDuration(action, times)), inner_(std::move(action)), times_(times) {}

ActionPtr Repeat::clone() const {
    return create(std::static_pointer_cast<FiniteTimeAction>(inner_->clone()), times_);
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    loopsDone_ = 0;
    innerRunning_ = false;
}

void Repeat::stop() {
    if (innerRunning_ && inner_->isRunning()) inner_->stop();
    innerRunning_ = false;
    ActionInterval::stop();
}

void Repeat::update(double t) {
    const double total = t >= 1 ? static_cast<double>(times_) : t * times_;
    // One call can finish several runs: with 3 times, going from t = 0.2 to 0.8 makes total 2.4,
    // so the first two runs get their final 1.0 and the third gets 0.4.
    while (loopsDone_ < times_ && target_) {
        if (!innerRunning_) {
            inner_->startWithTarget(target_);
            innerRunning_ = true;
        }
        const bool finished = total + kEpsilon >= loopsDone_ + 1.0;
        inner_->update(finished ? 1.0 : std::max(0.0, total - loopsDone_));
        if (!target_ || !finished) return;
        if (inner_->isRunning()) inner_->stop();
        innerRunning_ = false;
        ++loopsDone_;
    }
}

}  // namespace platform
