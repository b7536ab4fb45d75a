#include "platform/actions/EaseInOut.h"

#include <cmath>

namespace platform {

double EaseInOut::ease(double t) const {
    t *= 2;
    if (t < 1) return 0.5 * std::pow(t, rate_);
    return 1.0 - 0.5 * std::pow(2 - t, rate_);
}

}  // namespace platform
