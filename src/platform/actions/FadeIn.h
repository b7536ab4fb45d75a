#pragma once

#include "platform/actions/FadeTo.h"

namespace platform {

// Fades the target in to full opacity, from the opacity it has.
class FadeIn : public FadeTo {
public:
    static std::shared_ptr<FadeIn> create(double duration);
    explicit FadeIn(double duration);
    ActionPtr clone() const override;
};

}  // namespace platform
