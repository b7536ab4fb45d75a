/*
 * Runs one-shot and repeating callbacks from scheduler updates, measuring time with the platform's
 * wall clock instead of the value the update passes in. start() puts a timer into the registry and
 * schedules its update, tick() counts the remaining milliseconds down, and stop() undoes both
 * steps. Clearing a handle that has fired once or was cleared before finds no entry and does
 * nothing.
 */
#include "lib/Timer.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "lib/Utils.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"

namespace qz::timer {

namespace {

struct Timer {
    TimerHandle handle;
    std::function<void()> callback;
    double periodMs = 0;
    double remainingMs = 0;
    std::int64_t lastTickMs = 0;
    bool repeat = false;
};

std::unordered_map<std::uint64_t, std::shared_ptr<Timer>>& registry() {
    static std::unordered_map<std::uint64_t, std::shared_ptr<Timer>> timers;
    return timers;
}

std::int64_t nowMs() {
    return std::llround(platform::wallClock().nowMs());
}

void stop(TimerHandle handle) {
    auto& timers = registry();
    const auto found = timers.find(handle.id());
    if (found == timers.end()) return;
    // The timer's address is the scheduler's key, so it is read before the entry is erased.
    platform::Scheduler::shared().unscheduleUpdate(found->second.get());
    timers.erase(found);
}

void tick(Timer& timer) {
    const std::int64_t now = nowMs();
    // With a 100 ms interval, an update 250 ms after the last leaves -150: the callback runs once,
    // and the count restarts at 100.
    timer.remainingMs -= static_cast<double>(now - timer.lastTickMs);
    timer.lastTickMs = now;
    if (timer.remainingMs > 0) return;
    if (timer.repeat) {
        timer.remainingMs = timer.periodMs;  // the overshoot is not carried over
        timer.callback();
    } else {
        // Keeps the timer alive for its own call once the registry lets go of it.
        const auto self = registry().at(timer.handle.id());
        // Stopped before the call, so a callback that clears its own handle or throws leaves no
        // timer behind to fire again.
        stop(timer.handle);
        self->callback();
    }
}

TimerHandle start(std::function<void()> callback, double seconds, bool repeat) {
    static std::uint64_t counter = 0;
    auto timer = std::make_shared<Timer>();
    timer->handle = TimerHandle(++counter);
    // Calling an empty std::function would throw, so emptyfn stands in for it.
    timer->callback = callback ? std::move(callback) : std::function<void()>(emptyfn);
    timer->periodMs = seconds * 1000.0;
    timer->remainingMs = timer->periodMs;
    timer->lastTickMs = nowMs();
    timer->repeat = repeat;
    // The update holds the timer weakly: the registry owns it, so clearing frees it.
    platform::Scheduler::shared().scheduleUpdate(timer.get(), [weak = std::weak_ptr<Timer>(timer)](double) {
        if (const auto live = weak.lock()) tick(*live);
    });
    registry().emplace(timer->handle.id(), timer);
    return timer->handle;
}

}  // namespace

TimerHandle setTimeout(std::function<void()> callback, double seconds) {
    return start(std::move(callback), seconds, false);
}

TimerHandle setInterval(std::function<void()> callback, double seconds) {
    return start(std::move(callback), seconds, true);
}

void clearTimeout(TimerHandle timer) {
    stop(timer);
}

void clearInterval(TimerHandle timer) {
    stop(timer);
}

}  // namespace qz::timer
