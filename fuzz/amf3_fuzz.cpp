// Decodes arbitrary bytes as AMF3; whatever decodes must encode and decode back to an equal value.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/Amf3.h"

namespace {

using platform::Json;
namespace amf3 = platform::amf3;

// nlohmann's == except that NaN equals NaN (a NaN double is a legal AMF3 value).
bool same(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number()) {
        const double x = a.get<double>();
        const double y = b.get<double>();
        return (std::isnan(x) && std::isnan(y)) || x == y;
    }
    if (a.type() != b.type()) return false;
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!same(a[i], b[i])) return false;
        }
        return true;
    }
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto found = b.find(it.key());
            if (found == b.end() || !same(*it, *found)) return false;
        }
        return true;
    }
    return a == b;
}

// A dictionary keyed by the empty string decodes to a member that AMF3 objects cannot carry.
bool hasEmptyName(const Json& value) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it.key().empty() || hasEmptyName(*it)) return true;
        }
    } else if (value.is_array()) {
        for (const Json& item : value) {
            if (hasEmptyName(item)) return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A fixed output bound (below the default) keeps reference bombs quick and makes the second
    // decode's bound the same as the first's.
    const amf3::Limits limits{.maxDepth = amf3::kMaxDepth, .maxOutput = std::size_t{4} << 20};
    const std::span<const std::uint8_t> bytes(data, size);

    std::size_t consumed = 0;
    try {
        amf3::decode(bytes, consumed, limits);
        if (consumed == 0 || consumed > size) std::abort();
    } catch (const amf3::DecodeError&) {
    }

    Json value;
    try {
        value = amf3::decode(bytes, limits);
    } catch (const amf3::DecodeError&) {
        return 0;
    }
    std::vector<std::uint8_t> encoded;
    try {
        encoded = amf3::encode(value);
    } catch (const amf3::EncodeError&) {
        if (!hasEmptyName(value)) std::abort();
        return 0;
    }
    if (!same(amf3::decode(encoded, limits), value)) std::abort();
    return 0;
}
