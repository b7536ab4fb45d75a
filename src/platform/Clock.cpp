/*
 * Hands out one process-wide clock through a pointer that starts at the system clock and goes back
 * to it on null.
 */
#include "platform/Clock.h"

#include <chrono>

namespace platform {

double SystemClock::nowMs() const {
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

namespace {
SystemClock systemClock;
Clock* current = &systemClock;
}  // namespace

Clock& wallClock() { return *current; }

void setWallClock(Clock* clock) { current = clock ? clock : &systemClock; }

}  // namespace platform
