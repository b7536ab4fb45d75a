#pragma once

#include "platform/actions/FadeTo.h"

namespace platform {

// Fades the target out to opacity 0, from the opacity it has.
class FadeOut : public FadeTo {
public:
    static std::shared_ptr<FadeOut> create(double duration);
    explicit FadeOut(double duration);
    ActionPtr clone() const override;
};

}  // namespace platform
