#pragma once

#include <functional>

#include "platform/scene/Node.h"

namespace qz::fight {

// The screen-sized node both battle overlays stand on: centred on the running scene above its
// content, swallowing every tap, gone with `done` after `seconds` (its own delay, so pausing the
// battle's layers does not hold it).
class FightOverlay {
public:
    static constexpr int kZOrder = 1000;

    // Null when no scene runs.
    static platform::NodePtr show(double seconds, std::function<void()> done);
};

}  // namespace qz::fight
