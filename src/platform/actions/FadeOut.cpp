/*
 * Fixes the end of the fade at 0 and leaves the stepping to FadeTo, so a clone needs only the
 * duration.
 */
#include "platform/actions/FadeOut.h"

namespace platform {

std::shared_ptr<FadeOut> FadeOut::create(double duration) {
    return std::make_shared<FadeOut>(duration);
}

FadeOut::FadeOut(double duration) : FadeTo(duration, 0) {}

ActionPtr FadeOut::clone() const {
    return create(duration_);
}

}  // namespace platform
