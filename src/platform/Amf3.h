#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/Json.h"

// AMF3, the game protocol's value format, read into and written from Json. The mapping of each
// AMF3 type onto Json is described in docs/wire-formats.md.
namespace platform::amf3 {

struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A value that AMF3 cannot carry: a string, array or byte array too long for a 29-bit length, an
// object member with an empty name, nesting beyond the bound.
struct EncodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Containers (arrays, objects, vectors, dictionaries) nest at most this deep, both ways.
inline constexpr std::size_t kMaxDepth = 64;

struct Limits {
    std::size_t maxDepth = kMaxDepth;
    // Bound on the decoded value's estimated size in bytes (references let a few input bytes stand
    // for a large copy), counting what references expand to. 0: 64 MiB, whatever the input's size.
    std::size_t maxOutput = 0;
};

// Decodes one AMF3 value from the whole buffer (bytes after the value are an error unless `consumed` is given).
Json decode(std::span<const std::uint8_t> bytes);
Json decode(std::span<const std::uint8_t> bytes, std::size_t& consumed);
Json decode(std::span<const std::uint8_t> bytes, const Limits& limits);
Json decode(std::span<const std::uint8_t> bytes, std::size_t& consumed, const Limits& limits);

// Encodes one value.
std::vector<std::uint8_t> encode(const Json& value);
void encode(const Json& value, std::vector<std::uint8_t>& out);  // appends

}  // namespace platform::amf3
