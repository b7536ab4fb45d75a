/*
 * Builds and edits frame animations, throwing SceneError on a null frame or a bad delay instead of
 * storing it.
 */
#include "platform/scene/Animation.h"

#include <cmath>

#include "platform/scene/SceneError.h"

namespace platform {

std::shared_ptr<Animation> Animation::create(std::vector<SpriteFramePtr> frames, double delayPerUnit, unsigned loops) {
    return std::make_shared<Animation>(std::move(frames), delayPerUnit, loops);
}

Animation::Animation(std::vector<SpriteFramePtr> frames, double delayPerUnit, unsigned loops)
    : frames_(std::move(frames)), delay_(0), loops_(loops) {
    for (const auto& frame : frames_) {
        if (!frame) throw SceneError("Animation: a frame is null");
    }
    // Goes through the setter so that construction applies the same delay check as later changes.
    setDelayPerUnit(delayPerUnit);
}

void Animation::addSpriteFrame(const SpriteFramePtr& frame) {
    if (!frame) throw SceneError("Animation: a frame is null");
    frames_.push_back(frame);
}

void Animation::setDelayPerUnit(double delay) {
    // NaN compares false with 0, so the finite test is what rejects it; 0 is accepted.
    if (!std::isfinite(delay) || delay < 0) throw SceneError("Animation: the delay must be a finite number >= 0");
    delay_ = delay;
}

}  // namespace platform
