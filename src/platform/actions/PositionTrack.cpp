/*
 * Keeps a start point that follows outside movement: a node left at 10 and found at 13 has 3 added
 * to its start.
 */
#include "platform/actions/PositionTrack.h"

#include "platform/scene/Node.h"

namespace platform {

void PositionTrack::start(const Node& target) { start_ = previous_ = target.getPosition(); }

void PositionTrack::place(Node& target, const Vec2& offset) {
    start_ += target.getPosition() - previous_;
    previous_ = start_ + offset;
    target.setPosition(previous_);
}

}  // namespace platform
