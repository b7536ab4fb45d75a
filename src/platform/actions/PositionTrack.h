#pragma once

#include "platform/scene/Geometry.h"

namespace platform {

class Node;

// The position of a relative move (MoveBy, JumpBy, BezierBy). What moved the node since the last
// step (another action, the game) is added to the start, so several moves on one node add up.
class PositionTrack {
public:
    void start(const Node& target);
    // Puts the node at the start plus `offset`.
    void place(Node& target, const Vec2& offset);

private:
    Vec2 start_;
    Vec2 previous_;
};

}  // namespace platform
