#pragma once

#include "platform/actions/ActionInstant.h"

namespace platform {

// Makes the target invisible.
class Hide : public ActionInstant {
public:
    static std::shared_ptr<Hide> create();
    ActionPtr clone() const override;
    void update(double t) override;
};

}  // namespace platform
