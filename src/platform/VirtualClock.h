#pragma once

#include <cstdint>
#include <functional>

#include "platform/Clock.h"

namespace platform {

// A clock that only moves when told: it stands in for the wall clock while it lives, and advance()
// runs the frames that would have run in between. Tests never sleep.
class VirtualClock : public Clock {
public:
    using Frame = std::function<void(double dt)>;

    // Starts at `startMs` since the epoch; frames go to the shared scheduler unless set otherwise.
    explicit VirtualClock(double startMs = 1.7e12);
    ~VirtualClock() override;
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    double nowMs() const override { return static_cast<double>(nowUs_) / 1000.0; }
    // Moves the wall clock alone, no frame runs (a countdown test sets the date this way).
    void setNowMs(double ms);

    // Advances both clocks by `seconds`, one frame every `frameSeconds` (the last may be shorter).
    void advance(double seconds, double frameSeconds = 1.0 / 60.0);
    // What one frame runs (the director's main loop once a scene graph exists).
    void setFrame(Frame frame) { frame_ = std::move(frame); }

private:
    std::int64_t nowUs_;
    Frame frame_;
};

}  // namespace platform
