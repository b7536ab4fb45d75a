/*
 * Turns progress into a frame index and shows that frame on a Sprite, across all loops of the
 * animation. startWithTarget() checks the target's type once; update() and stop() rely on valid_
 * for their unchecked casts.
 */
#include "platform/actions/Animate.h"

#include <algorithm>
#include <cmath>

#include "platform/Console.h"
#include "platform/scene/SceneError.h"
#include "platform/scene/Sprite.h"

namespace platform {

namespace {
double animationDuration(const AnimationPtr& animation) {
    if (!animation) throw SceneError("Animate: the animation is null");
    return animation->getDuration() * animation->getLoops();
}
}  // namespace

std::shared_ptr<Animate> Animate::create(const AnimationPtr& animation) {
    return std::make_shared<Animate>(animation);
}

// The base class is initialized first, so the null check and the duration read come before the
// move.
Animate::Animate(AnimationPtr animation)
    : ActionInterval(animationDuration(animation)), animation_(std::move(animation)) {}

ActionPtr Animate::clone() const {
    return create(animation_);
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // No frame has index -1, so the first update() sets its frame even when that is frame 0.
    current_ = -1;
    auto* sprite = dynamic_cast<Sprite*>(target);
    valid_ = sprite != nullptr;
    if (!valid_) {
        Console::shared().print(std::string("[ERR] Animate: the target is a ") + target->kindName() + ", not a Sprite");
        return;
    }
    original_ = sprite->getSpriteFrame();
}

void Animate::stop() {
    if (target_ && valid_ && animation_->getRestoreOriginalFrame() && original_) {
        static_cast<Sprite*>(target_)->setSpriteFrame(original_);
    }
    // Dropped so that a second stop() restores nothing.
    original_.reset();
    ActionInterval::stop();
}

void Animate::update(double t) {
    const auto& frames = animation_->getFrames();
    if (!target_ || !valid_ || frames.empty()) return;
    const unsigned loops = std::max(1u, animation_->getLoops());
    // With 2 loops and 4 frames, t = 0.625 gives 1.25, then 0.25 inside the loop, so frame 1.
    double local = t * loops;
    if (t < 1)
        local -= std::floor(local);  // progress inside the current loop
    else
        local = 1;
    const int count = static_cast<int>(frames.size());
    // At the end local * count equals count, one past the last frame, hence the limit.
    const int index = std::min(count - 1, static_cast<int>(std::floor(local * count)));
    if (index != current_) {
        current_ = index;
        static_cast<Sprite*>(target_)->setSpriteFrame(frames[static_cast<std::size_t>(index)]);
    }
}

}  // namespace platform
