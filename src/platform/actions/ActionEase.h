#pragma once

#include <memory>

#include "platform/actions/ActionInterval.h"

namespace platform {

// Runs an inner action with its progress passed through an easing curve.
class ActionEase : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(double t) override;
    // The curve: progress in, eased progress out (0 -> 0, 1 -> 1).
    virtual double ease(double t) const = 0;
    const std::shared_ptr<ActionInterval>& getInnerAction() const { return inner_; }

protected:
    explicit ActionEase(std::shared_ptr<ActionInterval> inner);
    std::shared_ptr<ActionInterval> inner_;
};

}  // namespace platform
