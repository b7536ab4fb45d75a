#pragma once

#include "platform/actions/BezierBy.h"

namespace platform {

// Moves the target along a cubic Bezier curve given in the parent's space (absolute points).
class BezierTo : public BezierBy {
public:
    static std::shared_ptr<BezierTo> create(double duration, const BezierConfig& config);
    BezierTo(double duration, const BezierConfig& config);
    ActionPtr clone() const override;
    void startWithTarget(Node* target) override;

private:
    BezierConfig absolute_;
};

}  // namespace platform
