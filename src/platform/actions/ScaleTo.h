#pragma once

#include "platform/actions/ActionInterval.h"

namespace platform {

// Scales the target to the given x and y scales.
class ScaleTo : public ActionInterval {
public:
    static std::shared_ptr<ScaleTo> create(double duration, double scale);
    static std::shared_ptr<ScaleTo> create(double duration, double sx, double sy);
    ScaleTo(double duration, double sx, double sy);
    ActionPtr clone() const override;
    void startWithTarget(Node* target) override;
    void update(double t) override;

protected:
    double endX_, endY_;
    double startX_ = 1, startY_ = 1;
};

}  // namespace platform
