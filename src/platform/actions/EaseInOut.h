#pragma once

#include "platform/actions/ActionEase.h"

namespace platform {

// Easing 0.5 (2t)^rate for t < 0.5, else 1 - 0.5 (2 - 2t)^rate.
class EaseInOut : public ActionEase {
public:
    static std::shared_ptr<EaseInOut> create(const std::shared_ptr<ActionInterval>& action, double rate);
    EaseInOut(std::shared_ptr<ActionInterval> action, double rate);
    ActionPtr clone() const override;
    double ease(double t) const override;
    double getRate() const { return rate_; }

private:
    double rate_;
};

}  // namespace platform
