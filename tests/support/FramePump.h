#pragma once

#include <functional>

#include "platform/VirtualClock.h"

namespace testsupport {

// Runs frames until `done` holds or `maxFrames` frames ran: each frame advances the virtual clock by
// `frameSeconds`, then waits at most `waitMs` for activity on the HTTP client's sockets (an event
// wait, never a sleep). Returns whether `done` held.
bool pumpUntil(platform::VirtualClock& clock, const std::function<bool()>& done, int maxFrames = 600,
               double frameSeconds = 1.0 / 60.0, int waitMs = 5);

}  // namespace testsupport
