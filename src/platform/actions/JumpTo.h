/*
 * Keeps the destination apart from the inherited delta, which startWithTarget derives from where
 * the target stands.
 */
#pragma once

#include "platform/actions/JumpBy.h"

namespace platform {

// Jumps the target to a position.
class JumpTo : public JumpBy {
public:
    static std::shared_ptr<JumpTo> create(double duration, const Vec2& position, double height, unsigned jumps);
    JumpTo(double duration, const Vec2& position, double height, unsigned jumps);
    ActionPtr clone() const override;
    void startWithTarget(Node* target) override;

private:
    // clone passes this on, not the delta of a run.
    Vec2 end_;
};

}  // namespace platform
