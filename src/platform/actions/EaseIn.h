#pragma once

#include "platform/actions/ActionEase.h"

namespace platform {

// Easing t^rate.
class EaseIn : public ActionEase {
public:
    static std::shared_ptr<EaseIn> create(const std::shared_ptr<ActionInterval>& action, double rate);
    EaseIn(std::shared_ptr<ActionInterval> action, double rate);
    ActionPtr clone() const override;
    double ease(double t) const override;
    double getRate() const { return rate_; }

private:
    double rate_;
};

}  // namespace platform
