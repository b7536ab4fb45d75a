#include "platform/actions/EaseBackIn.h"

#include <cmath>
#include <numbers>

namespace platform {

std::shared_ptr<EaseBackIn> EaseBackIn::create(const std::shared_ptr<ActionInterval>& action) {
    return std::make_shared<EaseBackIn>(action);
}

EaseBackIn::EaseBackIn(std::shared_ptr<ActionInterval> action) : ActionEase(std::move(action)) {}

ActionPtr EaseBackIn::clone() const {
    return create(std::static_pointer_cast<ActionInterval>(inner_->clone()));
}

double EaseBackIn::ease(double t) const {
    constexpr double s = 1.70158;
    return t * t * ((s + 1) * t - s);
}

}  // namespace platform
