#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

// zlib streams (RFC 1950) as the game server's frames carry them: one whole stream per frame.
namespace platform::zlib {

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Inflates exactly one stream. Throws Error when the stream is corrupt or truncated, when bytes
// follow its end, or when it would inflate to more than `maxSize` bytes (checked while inflating,
// so a hostile stream never makes the buffer grow past the bound).
std::vector<std::uint8_t> inflate(std::span<const std::uint8_t> stream, std::size_t maxSize);

// Deflates `data` into one stream; `level` is zlib's: -1 (default) or 0 to 9.
std::vector<std::uint8_t> deflate(std::span<const std::uint8_t> data, int level = 6);

}  // namespace platform::zlib
