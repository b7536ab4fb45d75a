#include "platform/actions/EaseInOut.h"

#include <cmath>

namespace platform {

std::shared_ptr<EaseInOut> EaseInOut::create(const std::shared_ptr<ActionInterval>& action, double rate) {
    return std::make_shared<EaseInOut>(action, rate);
}

EaseInOut::EaseInOut(std::shared_ptr<ActionInterval> action, double rate)
    : ActionEase(std::move(action)), rate_(rate) {}

ActionPtr EaseInOut::clone() const {
    return create(std::static_pointer_cast<ActionInterval>(inner_->clone()), rate_);
}

double EaseInOut::ease(double t) const {
    t *= 2;
    if (t < 1) return 0.5 * std::pow(t, rate_);
    return 1.0 - 0.5 * std::pow(2 - t, rate_);
}

}  // namespace platform
