#pragma once

#include "platform/actions/ActionInterval.h"

namespace platform {

// Rotates the target to an angle (degrees, clockwise) the short way round.
class RotateTo : public ActionInterval {
public:
    static std::shared_ptr<RotateTo> create(double duration, double degrees);
    RotateTo(double duration, double degrees);
    ActionPtr clone() const override;
    void startWithTarget(Node* target) override;
    void update(double t) override;

private:
    double end_;
    double start_ = 0;
    double diff_ = 0;
};

}  // namespace platform
