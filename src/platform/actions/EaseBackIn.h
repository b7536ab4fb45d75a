#pragma once

#include "platform/actions/ActionEase.h"

namespace platform {

// Easing t^2 ((s + 1) t - s) with the overshoot s = 1.70158: it draws back first.
class EaseBackIn : public ActionEase {
public:
    static std::shared_ptr<EaseBackIn> create(const std::shared_ptr<ActionInterval>& action);
    explicit EaseBackIn(std::shared_ptr<ActionInterval> action);
    ActionPtr clone() const override;
    double ease(double t) const override;
};

}  // namespace platform
