#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "lib/Error.h"

namespace qz {

// The stream cannot be read any further (a frame length out of bounds): the connection is dropped.
class CorruptStream : public Error {
public:
    using Error::Error;
};

// Cuts the server's byte stream into frames: a 4-byte big-endian signed length, then that many
// bytes. It only frames; unpacking a body is GameSocket's.
class FrameReader {
public:
    // No real reply comes near this; a length beyond it means the stream is out of step.
    static constexpr std::int64_t MAX_FRAME = 16 * 1024 * 1024;

    void append(std::span<const std::uint8_t> bytes);
    // The body of the next whole frame, taken out of the buffer; nothing while it is incomplete.
    // Throws CorruptStream for a negative or oversized length (the buffer is then emptied).
    std::optional<std::vector<std::uint8_t>> take();

    std::size_t buffered() const { return buffer_.size() - start_; }
    void clear();

private:
    std::vector<std::uint8_t> buffer_;
    std::size_t start_ = 0;  // bytes before it are consumed
};

}  // namespace qz
