/*
 * Wraps an interval action so that its progress slows towards the end; unlike EaseOut, it takes no
 * rate.
 */
#pragma once

#include "platform/actions/ActionEase.h"

namespace platform {

// Easing sin(t * pi / 2).
class EaseSineOut : public ActionEase {
public:
    static std::shared_ptr<EaseSineOut> create(const std::shared_ptr<ActionInterval>& action);
    explicit EaseSineOut(std::shared_ptr<ActionInterval> action);
    ActionPtr clone() const override;
    double ease(double t) const override;
};

}  // namespace platform
