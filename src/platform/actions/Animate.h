#pragma once

#include "platform/actions/ActionInterval.h"
#include "platform/scene/Animation.h"

namespace platform {

// Plays a frame animation on a Sprite target (its loops included). At the end, or when stopped,
// the sprite shows its original frame again if the animation asks for it. On any other kind of
// node it logs an error and does nothing.
class Animate : public ActionInterval {
public:
    // A null animation throws SceneError.
    static std::shared_ptr<Animate> create(const AnimationPtr& animation);
    explicit Animate(AnimationPtr animation);
    ActionPtr clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(double t) override;
    const AnimationPtr& getAnimation() const { return animation_; }
    // The index of the frame shown last (-1 before the first).
    int getCurrentFrameIndex() const { return current_; }

private:
    AnimationPtr animation_;
    SpriteFramePtr original_;
    int current_ = -1;
    bool valid_ = false;
};

}  // namespace platform
