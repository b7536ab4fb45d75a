/*
 * The inverse of EaseIn's curve at the same rate, with EaseRate's constructors.
 */
#pragma once

#include "platform/actions/ActionEase.h"

namespace platform {

// Easing t^(1/rate).
class EaseOut : public EaseRate<EaseOut> {
public:
    using EaseRate::EaseRate;
    double ease(double t) const override;
};

}  // namespace platform
