/*
 * Starts slowly for rates above 1: at rate 2, 0.5 becomes 0.25.
 */
#include "platform/actions/EaseIn.h"

#include "platform/actions/Easing.h"

namespace platform {

double EaseIn::ease(double t) const {
    return Easing::in(t, rate_);
}

}  // namespace platform
