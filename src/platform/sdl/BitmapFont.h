#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A bitmap font in the text form of the AngelCode .fnt format: glyph rectangles on page images.
// Only what drawing needs is kept: the size, line height, base, pages and glyphs.
class BitmapFont {
public:
    struct Glyph {
        int x = 0, y = 0, width = 0, height = 0;  // on its page, in pixels (rows from the top)
        int xoffset = 0, yoffset = 0, xadvance = 0;
        int page = 0;
    };

    // Null, with `error` saying why (and on which line), for anything that is not such a file:
    // no common line, no page, a glyph on a page that does not exist or a bad number.
    static std::unique_ptr<BitmapFont> parse(std::string_view text, std::string* error = nullptr);

    int size() const { return size_; }
    int lineHeight() const { return lineHeight_; }
    int base() const { return base_; }
    const std::vector<std::string>& pages() const { return pages_; }
    // Page files are named relative to the font file: this puts `directory` (with its "/") in
    // front of each relative one.
    void resolvePages(const std::string& directory);
    // Null for a code point the font does not have.
    const Glyph* glyph(char32_t cp) const;
    std::size_t glyphCount() const { return glyphs_.size(); }

    // UTF-8 to code points; a bad byte becomes U+FFFD.
    static std::vector<char32_t> decodeUtf8(std::string_view text);

private:
    int size_ = 0;
    int lineHeight_ = 0;
    int base_ = 0;
    std::vector<std::string> pages_;
    std::map<char32_t, Glyph> glyphs_;
};

}  // namespace platform
