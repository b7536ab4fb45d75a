/*
 * Breaks a text into lines with a fixed width rule, then sends those lines to the renderer one by
 * one. Each change of text, font size or dimensions runs the layout again, which refills the lines
 * with their widths and sets the node's content size. Drawing only reads these results, so
 * alignment, colours and effects can change without a new layout.
 */
#include "platform/scene/Label.h"

#include <algorithm>
#include <cmath>

#include "platform/Utf8.h"
#include "platform/scene/Renderer.h"
#include "platform/scene/SceneError.h"

namespace platform {

namespace {

using CodePoint = Utf8CodePoint;

std::vector<CodePoint> decode(std::string_view s) {
    return decodeUtf8(s);
}

}  // namespace

bool Label::isWide(char32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) || (cp >= 0x3041 && cp <= 0x33FF) ||
           (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
           (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
           (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

// The zero-width set covers the C0 and C1 controls, DEL and U+FEFF, and is tested before the wide
// ranges.
double Label::codePointWidth(char32_t cp, double fontSize) {
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0) || cp == 0xFEFF) return 0;
    return isWide(cp) ? fontSize : fontSize / 2;
}

double Label::measureWidth(std::string_view text, double fontSize) {
    double width = 0;
    for (const CodePoint& cp : decode(text)) width += codePointWidth(cp.value, fontSize);
    return width;
}

std::shared_ptr<Label> Label::create() {
    return make<Label>();
}

// The text goes in last, so the earlier setters lay out an empty string and the real text is
// broken once, with the final size and dimensions. A bad size or dimension throws before a label
// is returned.
std::shared_ptr<Label> Label::createWithSystemFont(const std::string& text, const std::string& font, double fontSize,
                                                   const Size& dimensions, TextHAlignment hAlign,
                                                   TextVAlignment vAlign) {
    auto label = make<Label>();
    label->font_ = font;
    label->setSystemFontSize(fontSize);
    label->hAlign_ = hAlign;
    label->vAlign_ = vAlign;
    label->setDimensions(dimensions.width, dimensions.height);
    label->setString(text);
    return label;
}

Label::Label() {
    setAnchorPoint({0.5, 0.5});
}

void Label::setString(const std::string& text) {
    text_ = text;
    layout();
}

// The check comes before the assignment, so a throw leaves the old size and layout in place.
void Label::setSystemFontSize(double size) {
    if (!std::isfinite(size) || size <= 0) throw SceneError("Label: the font size must be a positive number");
    fontSize_ = size;
    layout();
}

void Label::setDimensions(double width, double height) {
    if (!std::isfinite(width) || !std::isfinite(height) || width < 0 || height < 0) {
        throw SceneError("Label: the dimensions must be finite and not negative");
    }
    dimensions_ = {width, height};
    layout();
}

void Label::enableShadow(const Color4B& color, const Size& offset, int blurRadius) {
    shadow_ = true;
    shadowColor_ = color;
    shadowOffset_ = offset;
    shadowBlur_ = blurRadius;
}

void Label::enableOutline(const Color4B& color, double size) {
    outlineColor_ = color;
    // NaN and infinity count as no outline, just as zero and negative sizes do.
    outlineSize_ = std::isfinite(size) && size > 0 ? size : 0;
}

void Label::enableGlow(const Color4B& color) {
    glow_ = true;
    glowColor_ = color;
}

// Works on half-open ranges of decoded code points and uses their byte offsets to cut the original
// text, so a multi-byte character is never split. An empty text yields no lines and, with unset
// dimensions, a size of zero.
void Label::layout() {
    lines_.clear();
    lineWidths_.clear();
    const std::vector<CodePoint> cps = decode(text_);
    const double maxWidth = dimensions_.width;
    auto widthOf = [&](std::size_t from, std::size_t to) {
        double w = 0;
        for (std::size_t k = from; k < to; ++k) w += codePointWidth(cps[k].value, fontSize_);
        return w;
    };
    // For lines ended by wrapping. A range of spaces alone becomes an empty line of width 0; the
    // empty range is handled apart because cps[to - 1] would then lie outside it.
    auto emit = [&](std::size_t from, std::size_t to) {
        while (to > from && cps[to - 1].value == ' ') --to;  // a wrapped line drops its trailing spaces
        const std::size_t b = from < to ? cps[from].begin : 0;
        const std::size_t e = from < to ? cps[to - 1].end : 0;
        lines_.push_back(text_.substr(b, e - b));
        lineWidths_.push_back(widthOf(from, to));
    };
    // For the end of a paragraph, where trailing spaces are kept and count towards the width.
    auto emitWhole = [&](std::size_t from, std::size_t to) {
        const std::size_t b = from < to ? cps[from].begin : 0;
        const std::size_t e = from < to ? cps[to - 1].end : 0;
        lines_.push_back(text_.substr(b, e - b));
        lineWidths_.push_back(widthOf(from, to));
    };
    // Needs i of at least 1; the caller's test i > start ensures it.
    auto isBreak = [&](std::size_t i) {  // between cps[i - 1] and cps[i]
        return cps[i - 1].value == ' ' || isWide(cps[i - 1].value) || isWide(cps[i].value);
    };
    if (!cps.empty()) {
        std::size_t paragraph = 0;
        // The index runs one past the last code point so that the final paragraph is emitted too.
        // "a\n" therefore gives two lines, the second empty.
        for (std::size_t end = 0; end <= cps.size(); ++end) {
            if (end < cps.size() && cps[end].value != '\n') continue;
            if (maxWidth <= 0) {
                emitWhole(paragraph, end);
            } else {
                std::size_t start = paragraph;
                std::size_t lastBreak = 0;
                double lineWidth = 0;
                bool dropSpaces = false;  // a wrapped line does not start with spaces
                for (std::size_t i = paragraph; i < end; ++i) {
                    // Recorded before the width test, so a break just in front of the overflowing
                    // code point can be used.
                    if (i > start && isBreak(i)) lastBreak = i;
                    const double w = codePointWidth(cps[i].value, fontSize_);
                    // Because i > start is required, each line takes at least one code point and
                    // the loop ends even when the box is narrower than a glyph. The tiny margin
                    // keeps rounding from wrapping a line that fits exactly.
                    while (i > start && lineWidth + w > maxWidth + 1e-9) {
                        // With font size 20 and width 50, "ab cde" overflows at "e" (50 + 10). The
                        // last break is index 3, so "ab" is emitted and the new line starts with
                        // "cd", 20 wide. With no break since the start, the word is cut at i.
                        const std::size_t cut = lastBreak > start ? lastBreak : i;
                        emit(start, cut);
                        start = cut;
                        while (start < i && cps[start].value == ' ') ++start;
                        lastBreak = 0;
                        lineWidth = widthOf(start, i);
                        dropSpaces = true;
                    }
                    // Handles a space that itself overflowed: "ab cd" at width 20 emits "ab", then
                    // steps over the space so the next line begins at "c".
                    if (dropSpaces && i == start && cps[i].value == ' ') {
                        start = i + 1;
                        lineWidth = 0;
                        continue;
                    }
                    dropSpaces = false;
                    lineWidth += w;
                }
                emitWhole(start, end);
            }
            paragraph = end + 1;
        }
    }
    double widest = 0;
    for (double w : lineWidths_) widest = std::max(widest, w);
    // A given width or height wins over the measured one, so alignment has a fixed box to work in.
    const double width = maxWidth > 0 ? maxWidth : widest;
    const double height =
        dimensions_.height > 0 ? dimensions_.height : static_cast<double>(lines_.size()) * getLineHeight();
    setContentSize({width, height});
}

void Label::draw(Renderer& renderer, const AffineTransform& nodeToWorld, std::uint8_t opacity, const Color3B& color) {
    if (lines_.empty()) return;
    const Size box = getContentSize();
    const double lineHeight = getLineHeight();
    const double textHeight = lineHeight * static_cast<double>(lines_.size());
    // Height of the text block's top edge above the box's bottom, as y points up. Centred in a box
    // 100 high, two lines of 25 give (100 + 50) / 2 = 75, and their origins fall at 50 and 25.
    const double top = vAlign_ == TextVAlignment::Top      ? box.height
                       : vAlign_ == TextVAlignment::Center ? (box.height + textHeight) / 2
                                                           : textHeight;
    const auto textOpacity = static_cast<std::uint8_t>(opacity * textColor_.a / 255);
    const Color3B tint{static_cast<std::uint8_t>(color.r * textColor_.r / 255),
                       static_cast<std::uint8_t>(color.g * textColor_.g / 255),
                       static_cast<std::uint8_t>(color.b * textColor_.b / 255)};
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        // An empty line draws nothing but still takes up its height through the index.
        if (lines_[i].empty()) continue;
        const double w = lineWidths_[i];
        const double x = hAlign_ == TextHAlignment::Left     ? 0
                         : hAlign_ == TextHAlignment::Center ? (box.width - w) / 2
                                                             : box.width - w;
        const Vec2 origin(x, top - lineHeight * static_cast<double>(i + 1));
        // Submitted before the line itself so that the text covers its shadow. The shadow fades
        // with the text, as its alpha multiplies the text opacity.
        if (shadow_) {
            renderer.drawText({lines_[i], font_, fontSize_, origin + Vec2(shadowOffset_.width, shadowOffset_.height),
                               nodeToWorld, shadowColor_.rgb(),
                               static_cast<std::uint8_t>(textOpacity * shadowColor_.a / 255), bmFont_});
        }
        DrawText line{lines_[i], font_, fontSize_, origin, nodeToWorld, tint, textOpacity, bmFont_};
        line.outlineSize = outlineSize_;
        line.outlineColor = outlineColor_;
        line.glow = glow_;
        line.glowColor = glowColor_;
        renderer.drawText(line);
    }
}

}  // namespace platform
