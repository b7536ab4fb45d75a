#pragma once

#include <memory>
#include <vector>

#include "platform/scene/SpriteFrame.h"

namespace platform {

// A frame animation: frames shown `delayPerUnit` seconds each, `loops` times over.
class Animation {
public:
    static std::shared_ptr<Animation> create(std::vector<SpriteFramePtr> frames, double delayPerUnit,
                                             unsigned loops = 1);
    Animation(std::vector<SpriteFramePtr> frames, double delayPerUnit, unsigned loops);

    const std::vector<SpriteFramePtr>& getFrames() const { return frames_; }
    void addSpriteFrame(const SpriteFramePtr& frame);
    double getDelayPerUnit() const { return delay_; }
    void setDelayPerUnit(double delay);
    unsigned getLoops() const { return loops_; }
    void setLoops(unsigned loops) { loops_ = loops; }
    // Whether the sprite shows its own frame again once the animation ends.
    bool getRestoreOriginalFrame() const { return restore_; }
    void setRestoreOriginalFrame(bool restore) { restore_ = restore; }
    double getDuration() const { return delay_ * static_cast<double>(frames_.size()); }  // one loop

private:
    std::vector<SpriteFramePtr> frames_;
    double delay_;
    unsigned loops_;
    bool restore_ = false;
};

using AnimationPtr = std::shared_ptr<Animation>;

}  // namespace platform
