/*
 * Turns UTF-8 bytes into code points whose byte ranges follow one another without gaps and cover
 * the whole input, bad bytes included.
 */
#include "platform/Utf8.h"

namespace platform {

std::vector<Utf8CodePoint> decodeUtf8(std::string_view s) {
    std::vector<Utf8CodePoint> out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        const int length = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
        // For E2 82 AC the lead byte gives 0x2, and the next two make it 0x82 and then 0x20AC.
        char32_t cp = length == 1 ? b0 : length == 2 ? (b0 & 0x1F) : length == 3 ? (b0 & 0x0F) : (b0 & 0x07);
        bool ok = length > 0 && i + static_cast<std::size_t>(length) <= s.size();
        for (int k = 1; ok && k < length; ++k) {
            const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((b >> 6) != 0x2) ok = false;
            cp = (cp << 6) | (b & 0x3F);
        }
        static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && (cp < kMin[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            // Moving on by one byte, not by the length the lead byte claimed, lets a valid
            // character right after a broken lead still be decoded.
            out.push_back({0xFFFD, i, i + 1});
            ++i;
            continue;
        }
        out.push_back({cp, i, i + static_cast<std::size_t>(length)});
        i += static_cast<std::size_t>(length);
    }
    return out;
}

}  // namespace platform
