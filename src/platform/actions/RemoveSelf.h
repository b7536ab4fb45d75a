#pragma once

#include "platform/actions/ActionInstant.h"

namespace platform {

// Removes the target from its parent, with cleanup unless told otherwise.
class RemoveSelf : public ActionInstant {
public:
    static std::shared_ptr<RemoveSelf> create(bool cleanup = true);
    explicit RemoveSelf(bool cleanup);
    ActionPtr clone() const override;
    void update(double t) override;

private:
    bool cleanup_;
};

}  // namespace platform
