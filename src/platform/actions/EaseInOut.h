#pragma once

#include "platform/actions/ActionEase.h"

namespace platform {

// Easing 0.5 (2t)^rate for t < 0.5, else 1 - 0.5 (2 - 2t)^rate.
class EaseInOut : public EaseRate<EaseInOut> {
public:
    using EaseRate::EaseRate;
    double ease(double t) const override;
};

}  // namespace platform
