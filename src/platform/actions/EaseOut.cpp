/*
 * Starts fast for rates above 1: at rate 2, 0.25 becomes 0.5.
 */
#include "platform/actions/EaseOut.h"

#include "platform/actions/Easing.h"

namespace platform {

double EaseOut::ease(double t) const {
    return Easing::out(t, rate_);
}

}  // namespace platform
