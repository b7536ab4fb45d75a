#include "scenes/TextRules.h"

#include "platform/Utf8.h"

namespace qz {

namespace {

constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

// The length of the blank at the front (or, with `back`, at the end) of the text; 0 for none.
std::size_t blankAt(std::string_view text, bool back) {
    if (text.empty()) return 0;
    const char c = back ? text.back() : text.front();
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') return 1;
    if (text.size() >= kIdeographicSpace.size()) {
        const auto piece = back ? text.substr(text.size() - kIdeographicSpace.size()) : text.substr(0, 3);
        if (piece == kIdeographicSpace) return kIdeographicSpace.size();
    }
    return 0;
}

}  // namespace

std::string TextRules::trim(std::string_view text) {
    while (std::size_t n = blankAt(text, false)) text.remove_prefix(n);
    while (std::size_t n = blankAt(text, true)) text.remove_suffix(n);
    return std::string(text);
}

std::size_t TextRules::length(std::string_view text) {
    return platform::decodeUtf8(text).size();
}

}  // namespace qz
