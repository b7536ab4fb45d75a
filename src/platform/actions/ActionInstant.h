#pragma once

#include "platform/actions/FiniteTimeAction.h"

namespace platform {

// An action that happens at once: its first step runs update(1) and it is done.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    bool isDone() const override { return done_; }
    void step(double dt) override;

private:
    bool done_ = false;
};

}  // namespace platform
