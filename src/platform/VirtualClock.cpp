/*
 * Replaces the wall clock with a microsecond counter that moves only through setNowMs() and
 * advance(), the latter also running frames.
 */
#include "platform/VirtualClock.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/Scheduler.h"

namespace platform {

VirtualClock::VirtualClock(double startMs) : nowUs_(std::llround(startMs * 1000.0)) {
    setWallClock(this);
    frame_ = [](double dt) { Scheduler::shared().update(dt); };
}

VirtualClock::~VirtualClock() { setWallClock(nullptr); }

void VirtualClock::setNowMs(double ms) { nowUs_ = std::llround(ms * 1000.0); }

void VirtualClock::advance(double seconds, double frameSeconds) {
    if (!(frameSeconds > 0)) throw std::invalid_argument("VirtualClock::advance: frame length must be positive");
    // Whole microseconds, so that many small steps add up exactly.
    std::int64_t left = std::llround(seconds * 1e6);
    // At least one microsecond, since a frame rounded to 0 would never use up the time left.
    // Advancing 0.05 s at 1/60 s gives steps of 16667, 16667 and 16666.
    const std::int64_t frame = std::max<std::int64_t>(1, std::llround(frameSeconds * 1e6));
    while (left > 0) {
        const std::int64_t step = std::min(left, frame);
        // The clock moves first, so a frame that reads it sees the time at its own end.
        nowUs_ += step;
        left -= step;
        if (frame_) frame_(static_cast<double>(step) / 1e6);
    }
}

}  // namespace platform
