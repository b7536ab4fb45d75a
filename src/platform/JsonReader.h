#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Json.h"

namespace platform {

// The one reader of JSON text that comes from outside (HTTP replies, tables and layouts a patch
// may replace, stored keys, the native shell). The parser itself is iterative, but copying and
// walking a value recurse once per level, so a text that nests deeper than the bound is refused
// by a scan of the text before anything is built.
class JsonReader {
public:
    // Far above what any reply, table or layout of the game nests.
    static constexpr std::size_t kMaxDepth = 128;

    // The value of `text`, or a discarded value when it is refused; `error` then says why,
    // starting with `source` (a file, an address, a key): "<source> is not JSON: ..." or
    // "<source> nests deeper than ...".
    static Json parse(std::string_view text, std::string_view source, std::string* error = nullptr);
    // The first place where `text` nests deeper than `maxDepth`, or npos (strings are skipped).
    static std::size_t tooDeepAt(std::string_view text, std::size_t maxDepth = kMaxDepth);
};

}  // namespace platform
