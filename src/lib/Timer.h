#pragma once

#include <functional>

#include "lib/TimerHandle.h"

namespace qz::timer {

// Timeouts and intervals that run on the frame loop but count wall-clock milliseconds: the
// scheduler's time scale does not change them, and after a pause of the frame loop the first frame
// sees the whole pause at once. Each timer is one per-frame update of the shared scheduler. The
// handles count 1, 2, ... for both kinds together; an empty callback is the empty function.

// Runs the callback once, on the first frame at which `seconds` have passed.
TimerHandle setTimeout(std::function<void()> callback, double seconds);
// Runs the callback each time the period has passed; a period restarts at the frame that fired.
TimerHandle setInterval(std::function<void()> callback, double seconds);
// Both stop a timer of either kind; the default handle and one of a finished timer are ignored.
void clearTimeout(TimerHandle timer);
void clearInterval(TimerHandle timer);

}  // namespace qz::timer
