/*
 * Bends the inner action's progress with Easing::backIn, which goes below 0 early on.
 */
#include "platform/actions/EaseBackIn.h"

#include "platform/actions/Easing.h"

namespace platform {

std::shared_ptr<EaseBackIn> EaseBackIn::create(const std::shared_ptr<ActionInterval>& action) {
    return std::make_shared<EaseBackIn>(action);
}

EaseBackIn::EaseBackIn(std::shared_ptr<ActionInterval> action) : ActionEase(std::move(action)) {}

ActionPtr EaseBackIn::clone() const {
    // The copy gets its own inner action; the unchecked cast relies on that being an
    // ActionInterval.
    return create(std::static_pointer_cast<ActionInterval>(inner_->clone()));
}

double EaseBackIn::ease(double t) const {
    return Easing::backIn(t);
}

}  // namespace platform
