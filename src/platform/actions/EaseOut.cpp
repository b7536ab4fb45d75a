#include "platform/actions/EaseOut.h"

#include <cmath>

namespace platform {

std::shared_ptr<EaseOut> EaseOut::create(const std::shared_ptr<ActionInterval>& action, double rate) {
    return std::make_shared<EaseOut>(action, rate);
}

EaseOut::EaseOut(std::shared_ptr<ActionInterval> action, double rate) : ActionEase(std::move(action)), rate_(rate) {}

ActionPtr EaseOut::clone() const {
    return create(std::static_pointer_cast<ActionInterval>(inner_->clone()), rate_);
}

double EaseOut::ease(double t) const {
    return std::pow(t, 1.0 / rate_);
}

}  // namespace platform
