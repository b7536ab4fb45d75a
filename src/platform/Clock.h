#pragma once

#include <memory>

namespace platform {

// The wall clock that countdowns and timers read. Tests install a VirtualClock in its place.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since the epoch, with a sub-millisecond part.
    virtual double nowMs() const = 0;
    double nowSeconds() const { return nowMs() / 1000.0; }
};

// The real clock of the machine.
class SystemClock : public Clock {
public:
    double nowMs() const override;
};

// The clock in force; the system clock unless one was installed.
Clock& wallClock();
// Installs a clock (nullptr goes back to the system clock). The caller keeps it alive while installed.
void setWallClock(Clock* clock);

}  // namespace platform
