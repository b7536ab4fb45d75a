/*
 * Adds a parabola per hop to a straight move and hands the sum to PositionTrack as an offset from
 * the start.
 */
#include "platform/actions/JumpBy.h"

#include <cmath>

#include "platform/scene/Node.h"

namespace platform {

std::shared_ptr<JumpBy> JumpBy::create(double duration, const Vec2& delta, double height, unsigned jumps) {
    return std::make_shared<JumpBy>(duration, delta, height, jumps);
}

JumpBy::JumpBy(double duration, const Vec2& delta, double height, unsigned jumps)
    : ActionInterval(duration), delta_(delta), height_(height), jumps_(jumps) {}

ActionPtr JumpBy::clone() const {
    return create(duration_, delta_, height_, jumps_);
}

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    track_.start(*target);
}

void JumpBy::update(double t) {
    if (!target_) return;
    // With two hops, t = 0.25 gives 0.5, the peak, where 4 * 0.5 * 0.5 is 1 times the height. At
    // the end, or with no hops, the arc adds nothing.
    const double frac = jumps_ == 0 || t >= 1 ? 0.0 : std::fmod(t * jumps_, 1.0);
    const double y = height_ * 4 * frac * (1 - frac) + delta_.y * t;
    const double x = delta_.x * t;
    track_.place(*target_, Vec2(x, y));
}

}  // namespace platform
