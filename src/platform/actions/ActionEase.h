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

// What the easings with a rate (EaseIn, EaseOut, EaseInOut) share; each gives only its curve.
template <class Derived>
class EaseRate : public ActionEase {
public:
    static std::shared_ptr<Derived> create(const std::shared_ptr<ActionInterval>& action, double rate) {
        return std::make_shared<Derived>(action, rate);
    }
    EaseRate(std::shared_ptr<ActionInterval> action, double rate) : ActionEase(std::move(action)), rate_(rate) {}
    ActionPtr clone() const override {
        return create(std::static_pointer_cast<ActionInterval>(inner_->clone()), rate_);
    }
    double getRate() const { return rate_; }

protected:
    double rate_;
};

}  // namespace platform
