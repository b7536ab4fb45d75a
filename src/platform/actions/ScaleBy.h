#pragma once

#include "platform/actions/ScaleTo.h"

namespace platform {

// Multiplies the target's scales by the given factors.
class ScaleBy : public ScaleTo {
public:
    static std::shared_ptr<ScaleBy> create(double duration, double factor);
    static std::shared_ptr<ScaleBy> create(double duration, double fx, double fy);
    ScaleBy(double duration, double fx, double fy);
    ActionPtr clone() const override;
    void startWithTarget(Node* target) override;

private:
    double factorX_, factorY_;
};

}  // namespace platform
