#include "platform/actions/EaseBackOut.h"

#include <cmath>
#include <numbers>

namespace platform {

std::shared_ptr<EaseBackOut> EaseBackOut::create(const std::shared_ptr<ActionInterval>& action) {
    return std::make_shared<EaseBackOut>(action);
}

EaseBackOut::EaseBackOut(std::shared_ptr<ActionInterval> action) : ActionEase(std::move(action)) {}

ActionPtr EaseBackOut::clone() const {
    return create(std::static_pointer_cast<ActionInterval>(inner_->clone()));
}

double EaseBackOut::ease(double t) const {
    constexpr double s = 1.70158;
    t -= 1;
    return t * t * ((s + 1) * t + s) + 1;
}

}  // namespace platform
