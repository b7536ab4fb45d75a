/*
 * Reads a text font description into page names and a map of glyphs by code point. parse cuts the
 * text into lines, split turns each into a tag with key and value pairs, and number checks the
 * integers. Rules that concern the whole file are tested after the last line, because pages and
 * chars may come in any order. Any failure drops the half-built font and returns null. Call
 * resolvePages after parse, before the page names are used as paths.
 */
#include "platform/sdl/BitmapFont.h"

#include <charconv>
#include <cstdlib>

#include "platform/Utf8.h"

namespace platform {

namespace {

// Far above any real font; a larger value is taken as damage.
constexpr int kMaxValue = 1 << 16;
constexpr std::size_t kMaxGlyphs = 1 << 16;
// Tested before the page list grows, since a single large id would size the whole list.
constexpr std::size_t kMaxPages = 64;

// The views point into the parsed text and are valid only as long as it is.
struct Line {
    std::string_view tag;
    std::map<std::string_view, std::string_view> values;
};

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The line 'char id=65 x=10' gives the tag char with id 65 and x 10. Quotes let a value hold
// spaces, and there are no escapes inside them.
Line split(std::string_view line) {
    Line out;
    std::size_t i = 0;
    auto skip = [&] {
        while (i < line.size() && isSpace(line[i])) ++i;
    };
    skip();
    const std::size_t tagStart = i;
    while (i < line.size() && !isSpace(line[i])) ++i;
    out.tag = line.substr(tagStart, i - tagStart);
    while (true) {
        skip();
        if (i >= line.size()) break;
        const std::size_t keyStart = i;
        while (i < line.size() && line[i] != '=' && !isSpace(line[i])) ++i;
        // The key is empty when the text starts with '=', but that sign is then consumed below, so
        // the loop still moves on.
        const std::string_view key = line.substr(keyStart, i - keyStart);
        std::string_view value;
        if (i < line.size() && line[i] == '=') {
            ++i;
            if (i < line.size() && line[i] == '"') {
                const std::size_t start = ++i;
                while (i < line.size() && line[i] != '"') ++i;
                value = line.substr(start, i - start);
                // Steps over the closing quote; if it is missing, the value has taken the rest of
                // the line.
                if (i < line.size()) ++i;
            } else {
                const std::size_t start = i;
                while (i < line.size() && !isSpace(line[i])) ++i;
                value = line.substr(start, i - start);
            }
        }
        // A key without '=' is stored with an empty value, and a repeated key keeps its last
        // value.
        out.values[key] = value;
    }
    return out;
}

bool number(const Line& line, std::string_view key, int& out, bool required = true) {
    const auto found = line.values.find(key);
    // A missing optional key leaves out as it was, so the caller's default stands. A key that is
    // present must be valid even when optional.
    if (found == line.values.end()) return !required;
    const std::string_view v = found->second;
    int value = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    // The whole value must be used up: '12px' stops at the p and is refused.
    if (ec != std::errc() || end != v.data() + v.size() || value > kMaxValue || value < -kMaxValue) return false;
    out = value;
    return true;
}

std::unique_ptr<BitmapFont> fail(std::string* error, std::size_t lineNo, const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    return nullptr;
}

}  // namespace

std::unique_ptr<BitmapFont> BitmapFont::parse(std::string_view text, std::string* error) {
    auto font = std::make_unique<BitmapFont>();
    bool haveCommon = false;
    std::size_t lineNo = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        // The last line may lack a newline: find then gives npos, which min turns into the end of
        // the text.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const Line line = split(text.substr(at, end - at));
        at = end + 1;
        ++lineNo;
        if (line.tag == "info") {
            if (!number(line, "size", font->size_, false)) return fail(error, lineNo, "bad size");
            // A size of -32 is kept as 32. The range check in number rules out the one int that
            // abs cannot negate.
            font->size_ = std::abs(font->size_);
        } else if (line.tag == "common") {
            if (!number(line, "lineHeight", font->lineHeight_) || font->lineHeight_ <= 0) {
                return fail(error, lineNo, "bad lineHeight");
            }
            if (!number(line, "base", font->base_, false)) return fail(error, lineNo, "bad base");
            haveCommon = true;
        } else if (line.tag == "page") {
            int id = 0;
            if (!number(line, "id", id) || id < 0 || static_cast<std::size_t>(id) >= kMaxPages) {
                return fail(error, lineNo, "bad page id");
            }
            const auto file = line.values.find("file");
            if (file == line.values.end() || file->second.empty()) return fail(error, lineNo, "a page without a file");
            // Page 2 read first leaves empty slots 0 and 1, which later lines may fill; those
            // still empty are caught after the loop.
            if (font->pages_.size() <= static_cast<std::size_t>(id))
                font->pages_.resize(static_cast<std::size_t>(id) + 1);
            font->pages_[static_cast<std::size_t>(id)] = std::string(file->second);
        } else if (line.tag == "char") {
            int id = 0;
            Glyph g;
            if (!number(line, "id", id) || id < 0 || !number(line, "x", g.x) || !number(line, "y", g.y) ||
                !number(line, "width", g.width) || !number(line, "height", g.height) ||
                !number(line, "xoffset", g.xoffset, false) || !number(line, "yoffset", g.yoffset, false) ||
                !number(line, "xadvance", g.xadvance, false) || !number(line, "page", g.page, false)) {
                return fail(error, lineNo, "bad char");
            }
            // Offsets and the advance may be negative; the rectangle and the page number may not.
            if (g.x < 0 || g.y < 0 || g.width < 0 || g.height < 0 || g.page < 0) {
                return fail(error, lineNo, "a char with a negative place or size");
            }
            if (font->glyphs_.size() >= kMaxGlyphs) return fail(error, lineNo, "too many chars");
            font->glyphs_[static_cast<char32_t>(id)] = g;
        }
        // Other lines (chars count, kerning, blank ones) are not needed to draw.
    }
    // From here on lineNo is the last line read, so these errors concern the file as a whole.
    if (!haveCommon) return fail(error, lineNo, "no common line");
    if (font->pages_.empty()) return fail(error, lineNo, "no page");
    for (const std::string& page : font->pages_) {
        if (page.empty()) return fail(error, lineNo, "a page id is missing");
    }
    for (const auto& [cp, g] : font->glyphs_) {
        if (static_cast<std::size_t>(g.page) >= font->pages_.size()) {
            return fail(error, lineNo, "char " + std::to_string(cp) + " is on a page that does not exist");
        }
    }
    // The line height was checked to be above 0, so a parsed font never has size 0.
    if (font->size_ == 0) font->size_ = font->lineHeight_;
    return font;
}

void BitmapFont::resolvePages(const std::string& directory) {
    for (std::string& page : pages_) {
        // front() needs a name that is not empty, which parse ensures. A relative directory would
        // be added again by a second call.
        if (page.front() != '/') page = directory + page;
    }
}

// The pointer leads into the font's own map, so it must not outlive the font.
const BitmapFont::Glyph* BitmapFont::glyph(char32_t cp) const {
    const auto found = glyphs_.find(cp);
    return found == glyphs_.end() ? nullptr : &found->second;
}

std::vector<char32_t> BitmapFont::decodeUtf8(std::string_view s) {
    std::vector<char32_t> out;
    // The qualified name is needed: without it the call would find this member instead of the free
    // function.
    for (const Utf8CodePoint& cp : platform::decodeUtf8(s)) out.push_back(cp.value);
    return out;
}

}  // namespace platform
