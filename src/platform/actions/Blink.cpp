/*
 * Cuts progress into times_ equal slices, each hidden in its first half and visible in its second,
 * and puts back the visibility read at the start.
 */
#include "platform/actions/Blink.h"

#include <cmath>

#include "platform/scene/Node.h"

namespace platform {

std::shared_ptr<Blink> Blink::create(double duration, unsigned times) {
    return std::make_shared<Blink>(duration, times);
}

Blink::Blink(double duration, unsigned times) : ActionInterval(duration), times_(times) {}

ActionPtr Blink::clone() const {
    return create(duration_, times_);
}

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    originalVisible_ = target->isVisible();
}

void Blink::stop() {
    if (target_) target_->setVisible(originalVisible_);
    ActionInterval::stop();
}

void Blink::update(double t) {
    if (!target_ || times_ == 0) return;
    if (t >= 1) {
        target_->setVisible(originalVisible_);
        return;
    }
    // For 2 blinks a slice is 0.5: t = 0.6 leaves m = 0.1, not above 0.25, so hidden.
    const double slice = 1.0 / times_;
    const double m = std::fmod(t, slice);
    target_->setVisible(m > slice / 2);
}

}  // namespace platform
