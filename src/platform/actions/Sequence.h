#pragma once

#include <vector>

#include "platform/actions/ActionInterval.h"

namespace platform {

// Runs actions one after the other. An instant action runs as soon as the time reaches it.
class Sequence : public ActionInterval {
public:
    // Null entries throw SceneError; an empty list makes an instant no-op.
    static std::shared_ptr<Sequence> create(std::vector<FiniteTimeActionPtr> actions);
    explicit Sequence(std::vector<FiniteTimeActionPtr> actions);
    ActionPtr clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(double t) override;

private:
    std::vector<FiniteTimeActionPtr> actions_;
    std::size_t done_ = 0;  // how many have finished
    bool currentStarted_ = false;
};

}  // namespace platform
