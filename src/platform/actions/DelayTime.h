/*
 * A pause of fixed length, built from nothing but the duration it passes to ActionInterval.
 */
#pragma once

#include "platform/actions/ActionInterval.h"

namespace platform {

// Waits.
class DelayTime : public ActionInterval {
public:
    static std::shared_ptr<DelayTime> create(double duration);
    explicit DelayTime(double duration);
    ActionPtr clone() const override;
};

}  // namespace platform
