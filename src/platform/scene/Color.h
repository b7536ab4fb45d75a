/*
 * Plain 8-bit colour values, with and without alpha, that compare channel by channel and default
 * to opaque white.
 */
#pragma once

#include <cstdint>

namespace platform {

struct Color3B {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    constexpr bool operator==(const Color3B&) const = default;

    static constexpr Color3B white() { return {255, 255, 255}; }
    static constexpr Color3B black() { return {0, 0, 0}; }
};

struct Color4B {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    std::uint8_t a = 255;
    constexpr bool operator==(const Color4B&) const = default;

    // Drops alpha without scaling the channels: {200, 100, 50, 128} gives {200, 100, 50}.
    constexpr Color3B rgb() const { return {r, g, b}; }
};

}  // namespace platform
