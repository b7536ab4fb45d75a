/*
 * Holds one inner action that is started again for each run, and keeps its place between updates.
 */
#pragma once

#include "platform/actions/ActionInterval.h"

namespace platform {

// Runs an action a number of times.
class Repeat : public ActionInterval {
public:
    static std::shared_ptr<Repeat> create(const FiniteTimeActionPtr& action, unsigned times);
    Repeat(FiniteTimeActionPtr action, unsigned times);
    ActionPtr clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(double t) override;
    unsigned getTimes() const { return times_; }

private:
    // Not null on construction, as the constructor throws otherwise.
    FiniteTimeActionPtr inner_;
    unsigned times_;
    unsigned loopsDone_ = 0;
    // True from the start of a run to its end, so stop can tell whether one is half done.
    bool innerRunning_ = false;
};

}  // namespace platform
