#pragma once

#include "platform/actions/ActionInterval.h"
#include "platform/actions/PositionTrack.h"
#include "platform/scene/Geometry.h"

namespace platform {

// The two control points and the end point of a cubic Bezier curve.
struct BezierConfig {
    Vec2 controlPoint1;
    Vec2 controlPoint2;
    Vec2 endPosition;
};

// Moves the target along a cubic Bezier curve relative to its start:
// B(t) = (1-t)^3 P0 + 3t(1-t)^2 P1 + 3t^2(1-t) P2 + t^3 P3 with P0 = 0.
class BezierBy : public ActionInterval {
public:
    static std::shared_ptr<BezierBy> create(double duration, const BezierConfig& config);
    BezierBy(double duration, const BezierConfig& config);
    ActionPtr clone() const override;
    void startWithTarget(Node* target) override;
    void update(double t) override;
    static double bezierAt(double a, double b, double c, double d, double t);

protected:
    BezierConfig config_;
    PositionTrack track_;
};

}  // namespace platform
