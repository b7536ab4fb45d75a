/*
 * Adds no update() of its own: the time counted by ActionInterval is what ends the wait.
 */
#include "platform/actions/DelayTime.h"

namespace platform {

std::shared_ptr<DelayTime> DelayTime::create(double duration) {
    return std::make_shared<DelayTime>(duration);
}

DelayTime::DelayTime(double duration) : ActionInterval(duration) {}

ActionPtr DelayTime::clone() const {
    return create(duration_);
}

}  // namespace platform
