/*
 * Plays a list of actions along one time line. Progress is turned back into seconds, and update
 * walks on from the first unfinished action, starting, updating and stopping each in turn. done_
 * and currentStarted_ carry the place in the list from one frame to the next.
 */
#include "platform/actions/Sequence.h"

#include <algorithm>

#include "platform/scene/SceneError.h"

namespace platform {

namespace {
double totalDuration(const std::vector<FiniteTimeActionPtr>& actions) {
    double total = 0;
    for (const auto& action : actions) {
        if (!action) throw SceneError("Sequence: an action is null");
        total += action->getDuration();
    }
    return total;
}
}  // namespace

std::shared_ptr<Sequence> Sequence::create(std::vector<FiniteTimeActionPtr> actions) {
    return std::make_shared<Sequence>(std::move(actions));
}

Sequence::Sequence(std::vector<FiniteTimeActionPtr> actions)
    : ActionInterval(totalDuration(actions)), actions_(std::move(actions)) {}

ActionPtr Sequence::clone() const {
    std::vector<FiniteTimeActionPtr> copies;
    for (const auto& action : actions_) copies.push_back(std::static_pointer_cast<FiniteTimeAction>(action->clone()));
    return create(std::move(copies));
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    done_ = 0;
    currentStarted_ = false;
}

void Sequence::stop() {
    // Only the current action can be open: earlier ones were stopped as they finished, and later
    // ones have not begun.
    if (done_ < actions_.size() && currentStarted_ && actions_[done_]->isRunning()) actions_[done_]->stop();
    currentStarted_ = false;
    ActionInterval::stop();
}

void Sequence::update(double t) {
    const double now = t >= 1 ? duration_ : t * duration_;
    double begin = 0;
    for (std::size_t i = 0; i < done_; ++i) begin += actions_[i]->getDuration();
    while (done_ < actions_.size() && target_) {
        // A copy of the pointer keeps the action alive while its own update runs.
        const FiniteTimeActionPtr action = actions_[done_];
        const double length = action->getDuration();
        if (now + kEpsilon < begin && t < 1) return;  // not reached yet
        if (!currentStarted_) {
            action->startWithTarget(target_);
            currentStarted_ = true;
        }
        // With lengths 1 and 3, t = 0.5 is second 2: the first action gets 1.0 and is stopped, the
        // second gets (2 - 1) / 3. An action of zero length is finished as soon as it is reached,
        // so there is no division by 0.
        const bool finished = t >= 1 || now + kEpsilon >= begin + length;
        const double local = finished ? 1.0 : std::clamp((now - begin) / length, 0.0, 1.0);
        action->update(local);
        if (!target_) return;  // the action stopped this sequence (its node was cleaned up)
        if (!finished) return;
        if (action->isRunning()) action->stop();
        currentStarted_ = false;
        ++done_;
        begin += length;
    }
}

}  // namespace platform
