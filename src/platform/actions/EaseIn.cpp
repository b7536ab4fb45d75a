#include "platform/actions/EaseIn.h"

#include <cmath>

namespace platform {

std::shared_ptr<EaseIn> EaseIn::create(const std::shared_ptr<ActionInterval>& action, double rate) {
    return std::make_shared<EaseIn>(action, rate);
}

EaseIn::EaseIn(std::shared_ptr<ActionInterval> action, double rate) : ActionEase(std::move(action)), rate_(rate) {}

ActionPtr EaseIn::clone() const {
    return create(std::static_pointer_cast<ActionInterval>(inner_->clone()), rate_);
}

double EaseIn::ease(double t) const {
    return std::pow(t, rate_);
}

}  // namespace platform
