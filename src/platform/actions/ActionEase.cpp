/*
 * Forwards start, stop and progress to an inner action, passing the progress through ease() on the
 * way.
 */
#include "platform/actions/ActionEase.h"

#include "platform/scene/SceneError.h"

namespace platform {

namespace {
// Runs before `inner` is moved into the member, so a null action throws here instead of being
// dereferenced.
double durationOf(const std::shared_ptr<ActionInterval>& inner) {
    if (!inner) throw SceneError("ease: the inner action is null");
    return inner->getDuration();
}
}  // namespace

ActionEase::ActionEase(std::shared_ptr<ActionInterval> inner)
    : ActionInterval(durationOf(inner)), inner_(std::move(inner)) {}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void ActionEase::stop() {
    if (inner_->isRunning()) inner_->stop();
    ActionInterval::stop();
}

void ActionEase::update(double t) {
    inner_->update(ease(t));
}

}  // namespace platform
