/*
 * Slow at both ends for rates above 1; 0.5 stays 0.5.
 */
#include "platform/actions/EaseInOut.h"

#include "platform/actions/Easing.h"

namespace platform {

double EaseInOut::ease(double t) const {
    return Easing::inOut(t, rate_);
}

}  // namespace platform
