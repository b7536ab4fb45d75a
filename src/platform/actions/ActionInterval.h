#pragma once

#include "platform/actions/FiniteTimeAction.h"

namespace platform {

// An action spread over its duration. The first frame after the start already counts its dt, so
// an action of d seconds is done after d seconds of frames (within a microsecond).
class ActionInterval : public FiniteTimeAction {
public:
    static constexpr double kEpsilon = 1e-6;

    void startWithTarget(Node* target) override;
    bool isDone() const override;
    void step(double dt) override;
    double getElapsed() const { return elapsed_; }

protected:
    explicit ActionInterval(double duration);
    // Progress clamped to 0..1 with the end tolerance applied.
    double progress() const;

    double elapsed_ = 0;
};

}  // namespace platform
