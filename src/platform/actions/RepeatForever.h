#pragma once

#include "platform/actions/ActionInterval.h"

namespace platform {

// Runs an action again and again until stopped. Time left over at the end of one run goes into
// the next, so the runs keep their pace; an instant action runs once a frame.
class RepeatForever : public ActionInterval {
public:
    static std::shared_ptr<RepeatForever> create(const FiniteTimeActionPtr& action);
    explicit RepeatForever(FiniteTimeActionPtr action);
    ActionPtr clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(double dt) override;
    bool isDone() const override { return false; }

private:
    FiniteTimeActionPtr inner_;
};

}  // namespace platform
