#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/BaseClass.h"
#include "platform/scene/Color.h"
#include "platform/scene/Geometry.h"
#include "platform/scene/Node.h"

namespace qz {

// The server's announcement markup: div (styled text) and img (a picture) elements in angle
// brackets, drawn one label per character and laid out in wrapped lines.
class NoticeMarkup {
public:
    // Every character is one label, so a longer text is cut (with a log line).
    static constexpr std::size_t kMaxCharacters = 20000;

    struct Settings {
        std::string font = "Arial";
        double fontSize = 20;
        double charSpacing = 0;
        double lineSpacing = 3;
        platform::Color3B color{255, 255, 255};
        double maxWidth = 0;  // no limit at 0 or less
    };
    struct Shadow {
        platform::Size offset;
        int blur = 0;
        platform::Color3B color;
    };
    struct Outline {
        int size = 0;
        platform::Color3B color;
    };
    // One element of a line: a character of a div's text, a line feed, or a picture.
    struct Piece {
        enum class Kind { Char, LineFeed, Picture };
        Kind kind = Kind::Char;
        std::string text;  // the character's bytes, or the picture's src
        std::string font;
        double fontSize = 0;
        platform::Color3B color;
        std::optional<Shadow> shadow;
        std::optional<Outline> outline;
        std::optional<platform::Color3B> glow;
        double scale = 1;
        double rotation = 0;
        bool visible = true;
    };

    static std::vector<Piece> parse(const std::string& text, const Settings& settings);
    // The laid-out elements in a node whose content size is the text's size; the first line at its top.
    static platform::NodePtr render(const std::string& text, const Settings& settings);

    // An attribute value as written: quoted text, a boolean, a number, or text.
    static Json attributeValue(const std::string& raw);
    // The last six characters as hexadecimal red, green and blue; a value read as a number first
    // gives its decimal digits. Nothing when they are not six hexadecimal digits.
    static std::optional<platform::Color3B> readColor(const Json& value);
    // A picture's src: a sprite-frame name, or a relative path with no "..", scheme or backslash.
    static bool isSafeSource(const std::string& src);
};

}  // namespace qz
