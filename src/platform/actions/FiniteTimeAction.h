#pragma once

#include "platform/actions/Action.h"

namespace platform {

// An action with a length in seconds (0 for an instant one).
class FiniteTimeAction : public Action {
public:
    double getDuration() const { return duration_; }
    // A negative or non-finite duration throws SceneError.
    void setDuration(double seconds);

protected:
    double duration_ = 0;
};

using FiniteTimeActionPtr = std::shared_ptr<FiniteTimeAction>;

}  // namespace platform
