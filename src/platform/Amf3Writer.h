#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Json.h"

namespace platform::amf3 {

// Writes Json as AMF3, appending to a buffer. Repeated strings go as string references and every
// object after the first reuses the first one's anonymous dynamic trait.
class Amf3Writer {
public:
    explicit Amf3Writer(std::vector<std::uint8_t>& out) : out_(out) {}

    void write(const Json& value);

private:
    void writeU29(std::uint32_t value);
    void writeInteger(std::int64_t value);
    void writeDouble(double value);
    void writeText(std::string_view text);  // the string-table form used by strings and member names
    void writeLength(std::size_t length, const char* what);

    std::vector<std::uint8_t>& out_;
    // Views into the value being written, which outlives the writer's use of them.
    std::unordered_map<std::string_view, std::uint32_t> strings_;
    std::uint32_t nextString_ = 0;
    bool traitWritten_ = false;
    std::size_t depth_ = 0;
};

}  // namespace platform::amf3
