#pragma once

#include <functional>

namespace qz::fight {

// The fight-start sign: a full-screen overlay on the running scene that swallows taps, shows its
// three parts over 0.7 s, removes itself and calls `done`. It sits outside the battle's paused
// layers, so once shown it finishes while the fight is paused.
void FightStartAnim(std::function<void()> done);

}  // namespace qz::fight
