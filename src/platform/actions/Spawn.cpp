/*
 * Runs a list of actions side by side on one target. Each gets its own progress, worked out from
 * the seconds gone by, and finished_ marks those that have had their last update, so they are
 * neither updated nor stopped again.
 */
#include "platform/actions/Spawn.h"

#include <algorithm>

#include "platform/scene/SceneError.h"

namespace platform {

namespace {
double longest(const std::vector<FiniteTimeActionPtr>& actions) {
    double most = 0;
    for (const auto& action : actions) {
        if (!action) throw SceneError("Spawn: an action is null");
        most = std::max(most, action->getDuration());
    }
    return most;
}
}  // namespace

std::shared_ptr<Spawn> Spawn::create(std::vector<FiniteTimeActionPtr> actions) {
    return std::make_shared<Spawn>(std::move(actions));
}

Spawn::Spawn(std::vector<FiniteTimeActionPtr> actions)
    : ActionInterval(longest(actions)), actions_(std::move(actions)) {}

ActionPtr Spawn::clone() const {
    std::vector<FiniteTimeActionPtr> copies;
    for (const auto& action : actions_) copies.push_back(std::static_pointer_cast<FiniteTimeAction>(action->clone()));
    return create(std::move(copies));
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Has to match actions_ in size, as update and stop index both alike.
    finished_.assign(actions_.size(), false);
    for (const auto& action : actions_) action->startWithTarget(target);
}

void Spawn::stop() {
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        if (!finished_[i] && actions_[i]->isRunning()) actions_[i]->stop();
    }
    ActionInterval::stop();
}

void Spawn::update(double t) {
    for (std::size_t i = 0; i < actions_.size() && target_; ++i) {
        if (finished_[i]) continue;
        const double length = actions_[i]->getDuration();
        // When the longest lasts 4, an action of 2 has had 1 second at t = 0.25 and gets 0.5; at t
        // = 0.5 it gets 1.0 and is finished.
        const double local = t >= 1 || length <= 0 ? 1.0 : std::min(1.0, t * duration_ / length);
        actions_[i]->update(local);
        if (!target_) return;
        if (local >= 1 || t * duration_ + kEpsilon >= length) {
            // Within kEpsilon of its end an action counts as finished, so it is still given an
            // exact 1.0.
            if (local < 1) actions_[i]->update(1.0);
            finished_[i] = true;
            if (actions_[i]->isRunning()) actions_[i]->stop();
        }
    }
}

}  // namespace platform
