/*
 * Checks the condition before each frame and once more after the last, so one that the final frame
 * fulfils still counts.
 */
#include "support/FramePump.h"

#include "platform/HttpClient.h"

namespace testsupport {

bool pumpUntil(platform::VirtualClock& clock, const std::function<bool()>& done, int maxFrames, double frameSeconds,
               int waitMs) {
    for (int frame = 0; frame < maxFrames; ++frame) {
        if (done()) return true;
        clock.advance(frameSeconds, frameSeconds);
        platform::HttpClient::shared().waitForActivity(waitMs);
    }
    return done();
}

}  // namespace testsupport
