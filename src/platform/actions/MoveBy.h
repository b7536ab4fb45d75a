#pragma once

#include "platform/actions/ActionInterval.h"
#include "platform/actions/PositionTrack.h"
#include "platform/scene/Geometry.h"

namespace platform {

// Moves the target by a vector. Several moves on one node add up.
class MoveBy : public ActionInterval {
public:
    static std::shared_ptr<MoveBy> create(double duration, const Vec2& delta);
    MoveBy(double duration, const Vec2& delta);
    ActionPtr clone() const override;
    void startWithTarget(Node* target) override;
    void update(double t) override;

protected:
    Vec2 delta_;
    PositionTrack track_;
};

}  // namespace platform
