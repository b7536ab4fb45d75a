/*
 * A FadeTo whose end value is fixed at 255, so clone() needs only the duration.
 */
#include "platform/actions/FadeIn.h"

namespace platform {

std::shared_ptr<FadeIn> FadeIn::create(double duration) {
    return std::make_shared<FadeIn>(duration);
}

FadeIn::FadeIn(double duration) : FadeTo(duration, 255) {}

ActionPtr FadeIn::clone() const {
    return create(duration_);
}

}  // namespace platform
