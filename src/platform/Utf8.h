#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace platform {

// One code point of a UTF-8 text and the bytes it came from.
struct Utf8CodePoint {
    char32_t value;
    std::size_t begin;  // byte range in the text
    std::size_t end;
};

// Decodes UTF-8. Invalid or cut-short sequences, overlong forms, surrogates and values past
// U+10FFFF become U+FFFD, one per bad byte, so text from outside never stops a layout.
std::vector<Utf8CodePoint> decodeUtf8(std::string_view text);

}  // namespace platform
