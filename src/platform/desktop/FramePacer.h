#pragma once

namespace platform {

// Where the frame loop reads the time and how it waits for the next frame. The desktop uses the
// steady clock; tests hand in one that moves only when waited on.
class FramePacer {
public:
    virtual ~FramePacer() = default;
    // Seconds on a monotonic clock.
    virtual double now() = 0;
    // Returns at `seconds` on that clock (at once when it has passed).
    virtual void waitUntil(double seconds) = 0;
};

class SteadyPacer : public FramePacer {
public:
    double now() override;
    void waitUntil(double seconds) override;
};

}  // namespace platform
