#include "platform/actions/EaseSineOut.h"

#include <cmath>
#include <numbers>

namespace platform {

std::shared_ptr<EaseSineOut> EaseSineOut::create(const std::shared_ptr<ActionInterval>& action) {
    return std::make_shared<EaseSineOut>(action);
}

EaseSineOut::EaseSineOut(std::shared_ptr<ActionInterval> action) : ActionEase(std::move(action)) {}

ActionPtr EaseSineOut::clone() const {
    return create(std::static_pointer_cast<ActionInterval>(inner_->clone()));
}

double EaseSineOut::ease(double t) const {
    return std::sin(t * std::numbers::pi / 2);
}

}  // namespace platform
