#pragma once

#include "platform/actions/ActionInstant.h"

namespace platform {

// Makes the target visible.
class Show : public ActionInstant {
public:
    static std::shared_ptr<Show> create();
    ActionPtr clone() const override;
    void update(double t) override;
};

}  // namespace platform
