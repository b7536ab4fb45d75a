// Inflates arbitrary bytes under a bound; whatever inflates must deflate and inflate back unchanged.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/Zlib.h"

namespace zlib = platform::zlib;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kBound = std::size_t{1} << 20;
    std::vector<std::uint8_t> inflated;
    try {
        inflated = zlib::inflate(std::span<const std::uint8_t>(data, size), kBound);
    } catch (const zlib::Error&) {
        return 0;
    }
    if (inflated.size() > kBound) std::abort();
    if (zlib::inflate(zlib::deflate(inflated), inflated.size()) != inflated) std::abort();
    return 0;
}
