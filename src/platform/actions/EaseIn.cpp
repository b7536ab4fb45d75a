#include "platform/actions/EaseIn.h"

#include <cmath>

namespace platform {

double EaseIn::ease(double t) const {
    return std::pow(t, rate_);
}

}  // namespace platform
