#pragma once

#include "platform/actions/ActionEase.h"

namespace platform {

// Easing (t-1)^2 ((s + 1)(t-1) + s) + 1 with s = 1.70158: it overshoots, then settles.
class EaseBackOut : public ActionEase {
public:
    static std::shared_ptr<EaseBackOut> create(const std::shared_ptr<ActionInterval>& action);
    explicit EaseBackOut(std::shared_ptr<ActionInterval> action);
    ActionPtr clone() const override;
    double ease(double t) const override;
};

}  // namespace platform
