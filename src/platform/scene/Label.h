#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Color.h"
#include "platform/scene/Node.h"

namespace platform {

enum class TextHAlignment { Left, Center, Right };
enum class TextVAlignment { Top, Center, Bottom };

// A text drawn in a system font. Text metrics are fixed and font-independent, so layouts and
// wrapping are the same on every machine:
//   - a wide code point (CJK ideographs, kana, hangul, full-width forms) is fontSize wide;
//   - a control character other than "\n" (and an invisible U+FEFF) is 0 wide;
//   - every other code point (ASCII, Latin, ...) is fontSize / 2 wide;
//   - a line is fontSize * 1.25 high.
// With a width in its dimensions the text wraps: at the last space that fits, or anywhere next to
// a wide code point, or, for a word longer than the width, inside it. "\n" always breaks.
// Bytes that are not UTF-8 count as U+FFFD.
class Label : public Node {
public:
    static constexpr double kLineHeightFactor = 1.25;

    static std::shared_ptr<Label> create();
    // `dimensions` (0, 0) lays the text out on unbounded lines; a zero height grows with the text.
    static std::shared_ptr<Label> createWithSystemFont(const std::string& text, const std::string& font,
                                                       double fontSize, const Size& dimensions = {0, 0},
                                                       TextHAlignment hAlign = TextHAlignment::Left,
                                                       TextVAlignment vAlign = TextVAlignment::Top);
    Label();
    const char* kindName() const override { return "Label"; }

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setSystemFontName(const std::string& font) { font_ = font; }
    const std::string& getSystemFontName() const { return font_; }
    void setSystemFontSize(double size);
    double getSystemFontSize() const { return fontSize_; }
    // The bitmap-font file of a label drawn with one ("" for the system font).
    void setBMFontFilePath(const std::string& path) { bmFont_ = path; }
    const std::string& getBMFontFilePath() const { return bmFont_; }

    void setDimensions(double width, double height);
    Size getDimensions() const { return dimensions_; }
    void setWidth(double width) { setDimensions(width, dimensions_.height); }
    void setHorizontalAlignment(TextHAlignment a) { hAlign_ = a; }
    TextHAlignment getHorizontalAlignment() const { return hAlign_; }
    void setVerticalAlignment(TextVAlignment a) { vAlign_ = a; }
    TextVAlignment getVerticalAlignment() const { return vAlign_; }

    // The text colour (its alpha multiplies the opacity); the node colour tints it as well.
    void setTextColor(const Color4B& color) { textColor_ = color; }
    const Color4B& getTextColor() const { return textColor_; }
    void enableShadow(const Color4B& color, const Size& offset, int blurRadius = 0);
    void disableShadow() { shadow_ = false; }
    bool isShadowEnabled() const { return shadow_; }
    const Color4B& getShadowColor() const { return shadowColor_; }
    const Size& getShadowOffset() const { return shadowOffset_; }
    int getShadowBlurRadius() const { return shadowBlur_; }
    // A stroke of `size` points round the glyphs (a size not above 0 turns it off), and a halo;
    // both go to the renderer with each line, which draws them as well as it can.
    void enableOutline(const Color4B& color, double size);
    void disableOutline() { outlineSize_ = 0; }
    bool isOutlineEnabled() const { return outlineSize_ > 0; }
    const Color4B& getOutlineColor() const { return outlineColor_; }
    double getOutlineSize() const { return outlineSize_; }
    void enableGlow(const Color4B& color);
    void disableGlow() { glow_ = false; }
    bool isGlowEnabled() const { return glow_; }
    const Color4B& getGlowColor() const { return glowColor_; }

    // The laid-out lines and their count.
    const std::vector<std::string>& getLines() const { return lines_; }
    std::size_t getStringNumLines() const { return lines_.size(); }
    double getLineHeight() const { return fontSize_ * kLineHeightFactor; }

    // The metric rule above, for one code point and for a line.
    static double codePointWidth(char32_t cp, double fontSize);
    static double measureWidth(std::string_view text, double fontSize);
    static bool isWide(char32_t cp);

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld, std::uint8_t opacity,
              const Color3B& color) override;

private:
    void layout();

    std::string text_;
    std::string font_;
    std::string bmFont_;
    double fontSize_ = 12;
    Size dimensions_;
    TextHAlignment hAlign_ = TextHAlignment::Left;
    TextVAlignment vAlign_ = TextVAlignment::Top;
    Color4B textColor_;
    bool shadow_ = false;
    Color4B shadowColor_{0, 0, 0, 255};
    Size shadowOffset_{2, -2};
    int shadowBlur_ = 0;
    double outlineSize_ = 0;
    Color4B outlineColor_{0, 0, 0, 255};
    bool glow_ = false;
    Color4B glowColor_{0, 0, 0, 255};
    std::vector<std::string> lines_;
    std::vector<double> lineWidths_;
};

using LabelPtr = std::shared_ptr<Label>;

}  // namespace platform
