#pragma once

#include <functional>

#include "platform/scene/Node.h"

namespace qz::fight {

// The boss warning: a full-screen overlay on the running scene that swallows taps, with two
// sliding strips and a blinking sign; after 1.5 s it removes itself and calls `done`. Null when
// no scene runs (then `done` is not called).
platform::NodePtr FightBossAnim(std::function<void()> done = {});

}  // namespace qz::fight
