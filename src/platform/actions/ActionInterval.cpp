/*
 * Adds up frame time in elapsed_ and hands it to update() as a fraction of duration_.
 */
#include "platform/actions/ActionInterval.h"

#include <algorithm>

namespace platform {

ActionInterval::ActionInterval(double duration) {
    setDuration(duration);
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0;
}

bool ActionInterval::isDone() const {
    return elapsed_ + kEpsilon >= duration_;
}

double ActionInterval::progress() const {
    // Also keeps a zero duration out of the division: 0 + 1e-6 >= 0 gives 1.0.
    if (elapsed_ + kEpsilon >= duration_) return 1.0;
    return std::clamp(elapsed_ / duration_, 0.0, 1.0);
}

void ActionInterval::step(double dt) {
    elapsed_ += dt;
    update(progress());
}

}  // namespace platform
