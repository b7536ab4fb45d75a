/*
 * Offers decoding and encoding as single calls over Amf3Reader and Amf3Writer. Each decode makes a
 * fresh reader, so back-references and the size bound cover one value only.
 */
#include "platform/Amf3.h"

#include <string>

#include "platform/Amf3Reader.h"
#include "platform/Amf3Writer.h"

namespace platform::amf3 {

Json decode(std::span<const std::uint8_t> bytes) {
    return decode(bytes, Limits{});
}

Json decode(std::span<const std::uint8_t> bytes, std::size_t& consumed) {
    return decode(bytes, consumed, Limits{});
}

Json decode(std::span<const std::uint8_t> bytes, const Limits& limits) {
    Amf3Reader reader(bytes, limits);
    Json value = reader.readValue();
    // Without `consumed` the caller could not learn of leftover bytes, so they are an error here.
    if (reader.position() != bytes.size()) {
        throw DecodeError("amf3: " + std::to_string(bytes.size() - reader.position()) +
                          " trailing bytes after the value at offset " + std::to_string(reader.position()));
    }
    return value;
}

Json decode(std::span<const std::uint8_t> bytes, std::size_t& consumed, const Limits& limits) {
    Amf3Reader reader(bytes, limits);
    Json value = reader.readValue();
    // Set only on success; after a throw it keeps its old value. It lets a caller step through
    // values that follow one another in a buffer.
    consumed = reader.position();
    return value;
}

std::vector<std::uint8_t> encode(const Json& value) {
    std::vector<std::uint8_t> out;
    encode(value, out);
    return out;
}

void encode(const Json& value, std::vector<std::uint8_t>& out) {
    // On failure the buffer is left as it was.
    const std::size_t start = out.size();
    try {
        Amf3Writer writer(out);
        writer.write(value);
    } catch (...) {
        out.resize(start);
        throw;
    }
}

}  // namespace platform::amf3
