#pragma once

#include "platform/actions/ActionInterval.h"
#include "platform/actions/PositionTrack.h"
#include "platform/scene/Geometry.h"

namespace platform {

// Moves the target by a vector in `jumps` parabolic hops of the given peak height:
// y(t) = height * 4 * f * (1 - f) + delta.y * t with f the fraction of the current hop.
class JumpBy : public ActionInterval {
public:
    static std::shared_ptr<JumpBy> create(double duration, const Vec2& delta, double height, unsigned jumps);
    JumpBy(double duration, const Vec2& delta, double height, unsigned jumps);
    ActionPtr clone() const override;
    void startWithTarget(Node* target) override;
    void update(double t) override;

protected:
    Vec2 delta_;
    double height_;
    unsigned jumps_;
    PositionTrack track_;
};

}  // namespace platform
