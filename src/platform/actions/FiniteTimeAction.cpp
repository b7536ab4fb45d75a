/*
 * Checks a duration before storing it, so a refused value leaves the old one in place.
 */
#include "platform/actions/FiniteTimeAction.h"

#include <cmath>

#include "platform/scene/SceneError.h"

namespace platform {

void FiniteTimeAction::setDuration(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) throw SceneError("action duration must be a finite number >= 0");
    duration_ = seconds;
}

}  // namespace platform
