/*
 * Collects received bytes in append and gives out one frame body for each successful take,
 * stepping an offset over what was read; the bytes themselves go at the next append.
 */
#include "net/FrameReader.h"

#include <string>

namespace qz {

void FrameReader::append(std::span<const std::uint8_t> bytes) {
    // Drop consumed bytes before growing, so the buffer never holds more than one partial frame
    // plus what just came.
    if (start_ > 0) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

std::optional<std::vector<std::uint8_t>> FrameReader::take() {
    const std::size_t available = buffered();
    if (available < 4) return std::nullopt;
    const std::uint8_t* head = buffer_.data() + start_;
    const auto length = static_cast<std::int32_t>((std::uint32_t(head[0]) << 24) | (std::uint32_t(head[1]) << 16) |
                                                  (std::uint32_t(head[2]) << 8) | std::uint32_t(head[3]));
    if (length < 0 || length > MAX_FRAME) {
        clear();
        throw CorruptStream("corrupt server stream: frame length " + std::to_string(length) + " is out of bounds");
    }
    const auto size = static_cast<std::size_t>(length);
    // With a length of 10 and 9 body bytes present, start_ does not move, so the same header is
    // read again after the next append. A length of 0 yields an empty body, not nullopt.
    if (available - 4 < size) return std::nullopt;
    std::vector<std::uint8_t> body(head + 4, head + 4 + size);
    start_ += 4 + size;
    if (start_ == buffer_.size()) clear();
    return body;
}

void FrameReader::clear() {
    buffer_.clear();
    start_ = 0;
}

}  // namespace qz
