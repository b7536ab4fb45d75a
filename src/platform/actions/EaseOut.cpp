#include "platform/actions/EaseOut.h"

#include <cmath>

namespace platform {

double EaseOut::ease(double t) const {
    return std::pow(t, 1.0 / rate_);
}

}  // namespace platform
