/*
 * Measures time in seconds on the steady clock and sleeps the calling thread until a given moment
 * on that same clock.
 */
#include "platform/desktop/FramePacer.h"

#include <chrono>
#include <thread>

namespace platform {

double SteadyPacer::now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SteadyPacer::waitUntil(double seconds) {
    const double left = seconds - now();
    if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

}  // namespace platform
