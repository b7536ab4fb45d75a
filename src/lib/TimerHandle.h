#pragma once

#include <cstdint>
#include <string>

namespace qz {

// A timer of `qz::timer`, as setTimeout and setInterval hand it out and the clear calls take it.
// A plain value: copying it does not copy the timer, and it stays harmless after the timer ended.
// The default handle names no timer.
class TimerHandle {
public:
    constexpr TimerHandle() = default;
    constexpr explicit TimerHandle(std::uint64_t id) : id_(id) {}

    // True when the handle was handed out by a timer call (the timer may have ended since).
    constexpr explicit operator bool() const { return id_ != 0; }
    constexpr std::uint64_t id() const { return id_; }
    // "timer_key1", "timer_key2", ...: the text form for logs; "" for the default handle.
    std::string key() const { return id_ ? "timer_key" + std::to_string(id_) : std::string(); }

    friend constexpr bool operator==(TimerHandle, TimerHandle) = default;

private:
    std::uint64_t id_ = 0;
};

}  // namespace qz
