/*
 * Bends the inner action's progress with Easing::backOut, which rises above 1 before the end.
 */
#include "platform/actions/EaseBackOut.h"

#include "platform/actions/Easing.h"

namespace platform {

std::shared_ptr<EaseBackOut> EaseBackOut::create(const std::shared_ptr<ActionInterval>& action) {
    return std::make_shared<EaseBackOut>(action);
}

EaseBackOut::EaseBackOut(std::shared_ptr<ActionInterval> action) : ActionEase(std::move(action)) {}

ActionPtr EaseBackOut::clone() const {
    // The copy gets its own inner action; the unchecked cast relies on that being an
    // ActionInterval.
    return create(std::static_pointer_cast<ActionInterval>(inner_->clone()));
}

double EaseBackOut::ease(double t) const {
    return Easing::backOut(t);
}

}  // namespace platform
