#pragma once

#include <functional>
#include <string>

namespace qz::timer {

// Timeouts and intervals that run on the frame loop but count wall-clock milliseconds: the
// scheduler's time scale does not change them, and after a pause of the frame loop the first frame
// sees the whole pause at once. Each timer is one per-frame update of the shared scheduler. Keys are
// "timer_key1", "timer_key2", ..., shared by both kinds; an empty callback is the empty function.

// Runs the callback once, on the first frame at which `seconds` have passed.
std::string setTimeout(std::function<void()> callback, double seconds);
// Runs the callback each time the period has passed; a period restarts at the frame that fired.
std::string setInterval(std::function<void()> callback, double seconds);
// Both stop a timer of either kind; an unknown or finished key is ignored.
void clearTimeout(const std::string& key);
void clearInterval(const std::string& key);

}  // namespace qz::timer
