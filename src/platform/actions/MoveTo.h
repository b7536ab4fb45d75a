#pragma once

#include "platform/actions/MoveBy.h"

namespace platform {

// Moves the target to a position.
class MoveTo : public MoveBy {
public:
    static std::shared_ptr<MoveTo> create(double duration, const Vec2& position);
    MoveTo(double duration, const Vec2& position);
    ActionPtr clone() const override;
    void startWithTarget(Node* target) override;

private:
    Vec2 end_;
};

}  // namespace platform
