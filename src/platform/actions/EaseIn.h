/*
 * Supplies only the curve; the constructors come from EaseRate.
 */
#pragma once

#include "platform/actions/ActionEase.h"

namespace platform {

// Easing t^rate.
class EaseIn : public EaseRate<EaseIn> {
public:
    using EaseRate::EaseRate;
    double ease(double t) const override;
};

}  // namespace platform
