#pragma once

#include "platform/actions/ActionInterval.h"

namespace platform {

// Rotates the target by an angle (degrees, clockwise).
class RotateBy : public ActionInterval {
public:
    static std::shared_ptr<RotateBy> create(double duration, double degrees);
    RotateBy(double duration, double degrees);
    ActionPtr clone() const override;
    void startWithTarget(Node* target) override;
    void update(double t) override;

private:
    double delta_;
    double start_ = 0;
};

}  // namespace platform
