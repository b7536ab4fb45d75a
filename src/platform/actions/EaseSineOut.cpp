/*
 * Bends the inner action's progress along a quarter sine wave: t = 0.5 already gives about 0.71.
 */
#include "platform/actions/EaseSineOut.h"

#include "platform/actions/Easing.h"

namespace platform {

std::shared_ptr<EaseSineOut> EaseSineOut::create(const std::shared_ptr<ActionInterval>& action) {
    return std::make_shared<EaseSineOut>(action);
}

EaseSineOut::EaseSineOut(std::shared_ptr<ActionInterval> action) : ActionEase(std::move(action)) {}

ActionPtr EaseSineOut::clone() const {
    // The inner action is cloned as well, so that the two eases do not share one.
    return create(std::static_pointer_cast<ActionInterval>(inner_->clone()));
}

double EaseSineOut::ease(double t) const {
    return Easing::sineOut(t);
}

}  // namespace platform
