/*
 * Turns announcement markup into pieces and the pieces into a node tree. parse cuts the text to
 * the limit, reads it tag by tag with a stack of open elements, and returns a flat list of
 * characters, line feeds and pictures that each carry their full style. render makes a label or
 * sprite for a piece, breaks the row into lines, and then places them from the top down once the
 * total height is known. Faulty markup is logged and left out or read as plain text, so the rest
 * still shows.
 */
#include "views/shared/NoticeMarkup.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "lib/Log.h"
#include "platform/FileUtils.h"
#include "platform/scene/Label.h"
#include "platform/scene/Sprite.h"
#include "platform/scene/SpriteFrameCache.h"

namespace qz {

namespace {

using Piece = NoticeMarkup::Piece;

std::string lower(std::string text) {
    // The cast to unsigned char matters for UTF-8: tolower is undefined for a negative char, which
    // such bytes can be.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

bool isAttrChar(char c) {
    return isNameChar(c) || c == '_';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The byte length of the UTF-8 character its lead byte starts.
std::size_t charLength(unsigned char lead) {
    // The tests run from the highest lead down: 0xE5 fails the first and gives 3. A stray
    // continuation byte falls through to 1, so loops that step by this length still move forward.
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Reads the whole text as a number or gives nothing: "0x1F" is 31, "1e3" is 1000 and "12px" is
// none.
std::optional<double> readNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        if (!std::all_of(text.begin() + 2, text.end(),
                         [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
            return std::nullopt;
        return static_cast<double>(std::strtoull(text.c_str() + 2, nullptr, 16));
    }
    // strtod alone would also take leading blanks, "inf" and "nan"; this filter turns them away
    // first.
    if (!std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' ||
                   c == 'E';
        }))
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The filter passes "1-2", but strtod stops after the 1, so the end is compared too. "1e999"
    // overflows to infinity and is refused here.
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string valueText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return numberText(value.get<double>());
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    return "";
}

// "a,b,..." with each of the first parts as a number (0 when it is none) and the last a colour.
std::vector<std::string> parts(const Json& value) {
    // Empty parts are kept, so callers can rely on the count: "1,,3" gives three parts, and an
    // empty text gives one empty part.
    std::vector<std::string> out;
    const std::string text = valueText(value);
    std::size_t start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        out.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

double partNumber(const std::string& text) {
    return readNumber(text).value_or(0);
}

const platform::Color3B kWhite{255, 255, 255};

struct Tag {
    std::string name;
    Json attrs = Json::object();
    bool closing = false;
    bool selfClosing = false;
};

// Takes what stands between the angle brackets. A tag is closing when its first non-blank
// character is a slash, and self-closing when its last one is and it is not already closing.
Tag readTag(const std::string& body) {
    Tag tag;
    std::size_t i = 0;
    while (i < body.size() && isBlank(body[i])) ++i;
    tag.closing = i < body.size() && body[i] == '/';
    std::size_t end = body.size();
    while (end > 0 && isBlank(body[end - 1])) --end;
    tag.selfClosing = !tag.closing && end > 0 && body[end - 1] == '/';
    // The search passes over blanks and the slash of a closing tag. Lower case lets <DIV> be
    // closed by </div>.
    auto at = std::find_if(body.begin(), body.end(), isNameChar);
    auto stop = std::find_if_not(at, body.end(), isNameChar);
    tag.name = lower(std::string(at, stop));
    // name=value, the value up to the first blank.
    for (std::size_t pos = static_cast<std::size_t>(stop - body.begin()); pos < body.size();) {
        // Each attribute is found by its equals sign, and the name is read backwards from there.
        // In "div fontsize=24" the walk stops at the blank before "fontsize". A blank right before
        // the sign leaves no name, and that value is skipped.
        const auto eq = body.find('=', pos);
        if (eq == std::string::npos) break;
        std::size_t nameStart = eq;
        while (nameStart > pos && isAttrChar(body[nameStart - 1])) --nameStart;
        std::size_t valueEnd = eq + 1;
        while (valueEnd < body.size() && !isBlank(body[valueEnd])) ++valueEnd;
        if (nameStart < eq)
            tag.attrs[lower(body.substr(nameStart, eq - nameStart))] =
                NoticeMarkup::attributeValue(body.substr(eq + 1, valueEnd - eq - 1));
        // Going on behind the value keeps an equals sign inside it from starting another
        // attribute.
        pos = valueEnd;
    }
    return tag;
}

// What a div's attributes give its text.
Piece styleOf(const Json& attrs, const NoticeMarkup::Settings& settings) {
    // The style begins from the settings, not from the enclosing div, so a nested div does not
    // inherit the outer one's size, colour or effects.
    Piece style;
    style.font = settings.font;
    style.fontSize = settings.fontSize;
    style.color = settings.color;
    if (const auto it = attrs.find("fontname"); it != attrs.end() && !valueText(*it).empty())
        style.font = valueText(*it);
    // Only a positive number counts. attributeValue keeps a quoted size as text, and the size from
    // the settings then stays.
    if (const auto it = attrs.find("fontsize"); it != attrs.end() && it->is_number() && it->get<double>() > 0)
        style.fontSize = it->get<double>();
    if (const auto it = attrs.find("fontcolor"); it != attrs.end())
        style.color = NoticeMarkup::readColor(*it).value_or(settings.color);
    if (const auto it = attrs.find("shadow"); it != attrs.end()) {
        const auto p = parts(*it);
        // For "2,-2,3,ff0000" the offset is (2, -2), the blur 3 and the colour red. Another number
        // of parts gives no shadow, while an unreadable colour in the right place becomes white.
        if (p.size() == 4) {
            style.shadow = NoticeMarkup::Shadow{{partNumber(p[0]), partNumber(p[1])},
                                                static_cast<int>(partNumber(p[2])),
                                                NoticeMarkup::readColor(Json(p[3])).value_or(kWhite)};
        } else {
            printLog("NOTICE", "shadow needs 4 parts: %s", valueText(*it));
        }
    }
    if (const auto it = attrs.find("outline"); it != attrs.end()) {
        const auto p = parts(*it);
        if (p.size() == 2) {
            style.outline = NoticeMarkup::Outline{static_cast<int>(partNumber(p[0])),
                                                  NoticeMarkup::readColor(Json(p[1])).value_or(kWhite)};
        } else {
            printLog("NOTICE", "outline needs 2 parts: %s", valueText(*it));
        }
    }
    if (const auto it = attrs.find("glow"); it != attrs.end())
        style.glow = NoticeMarkup::readColor(*it).value_or(kWhite);
    return style;
}

std::optional<Piece> pictureOf(const Json& attrs) {
    const auto src = attrs.find("src");
    if (src == attrs.end()) return std::nullopt;
    Piece picture;
    picture.kind = Piece::Kind::Picture;
    picture.text = valueText(*src);
    // The source is checked before a piece exists, so render gets no picture with a refused
    // source.
    if (!NoticeMarkup::isSafeSource(picture.text)) {
        printLog("NOTICE", "img src refused: %s", picture.text);
        return std::nullopt;
    }
    if (const auto it = attrs.find("scale"); it != attrs.end() && it->is_number()) picture.scale = it->get<double>();
    if (const auto it = attrs.find("rotate"); it != attrs.end() && it->is_number())
        picture.rotation = it->get<double>();
    if (const auto it = attrs.find("visible"); it != attrs.end() && it->is_boolean()) picture.visible = it->get<bool>();
    return picture;
}

// An open element: its name, the style its text takes, and what it will show once it closes.
struct Open {
    std::string name;
    std::optional<Piece> style;  // none outside every element
    std::vector<Piece> shown;
};

void addText(const std::string& text, Open& element) {
    // Without a style there is nothing to draw the characters with, so they are dropped.
    if (!element.style) return;  // outside every element
    for (std::size_t i = 0; i < text.size();) {
        // A character whose bytes run past the end of the text is shortened to the bytes that are
        // there.
        const std::size_t n = std::min(charLength(static_cast<unsigned char>(text[i])), text.size() - i);
        Piece piece = *element.style;
        piece.text = text.substr(i, n);
        // The line feed keeps the copied style, because render takes the height of an empty line
        // from its font size.
        if (piece.text == "\n") piece.kind = Piece::Kind::LineFeed;
        element.shown.push_back(std::move(piece));
        i += n;
    }
}

// Counts characters, not bytes, and cuts where the next one begins, so no UTF-8 sequence is split.
// It runs on the raw markup, so the characters of the tags count as well. A text of exactly
// kMaxCharacters passes whole.
std::string cut(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i += charLength(static_cast<unsigned char>(text[i]))) {
        if (++count > NoticeMarkup::kMaxCharacters) {
            printLog("NOTICE", "the announcement is cut at %d characters",
                     static_cast<int>(NoticeMarkup::kMaxCharacters));
            return text.substr(0, i);
        }
    }
    return text;
}

}  // namespace

Json NoticeMarkup::attributeValue(const std::string& raw) {
    const auto first = raw.find_first_of("'\"");
    const auto last = raw.find_last_of("'\"");
    // Everything outside the outer quotes is dropped, so 'a.png'/ from a self-closing tag gives
    // a.png. A single quote mark alone does not count as quoting.
    if (first != std::string::npos && last != first) return raw.substr(first + 1, last - first - 1);
    const std::string low = lower(raw);
    if (low == "true") return true;
    if (low == "false") return false;
    if (const auto number = readNumber(raw)) {
        const double whole = std::trunc(*number);
        // Whole numbers become integers, so "24" is stored as 24 and "1.5" as a double. The bound
        // keeps the cast within the range of the integer type and below the point where doubles
        // skip whole numbers.
        if (whole == *number && std::fabs(whole) < 9.0e15) return static_cast<std::int64_t>(whole);
        return *number;
    }
    return raw;
}

std::optional<platform::Color3B> NoticeMarkup::readColor(const Json& value) {
    std::string text = value.is_number() ? numberText(value.get<double>()) : valueText(value);
    if (value.is_string()) {
        // A colour that reads as a number is taken by its decimal digits.
        if (const auto number = readNumber(text)) text = numberText(*number);
    }
    if (text.size() < 6) return std::nullopt;
    // Characters in front of the last six are ignored: "#ff8000" is read as ff8000 and gives (255,
    // 128, 0).
    const std::string hex = text.substr(text.size() - 6);
    if (!std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    const auto byte = [&](int at) {
        return static_cast<std::uint8_t>(
            std::strtoul(hex.substr(static_cast<std::size_t>(at), 2).c_str(), nullptr, 16));
    };
    return platform::Color3B{byte(0), byte(2), byte(4)};
}

bool NoticeMarkup::isSafeSource(const std::string& src) {
    if (src.empty()) return false;
    // A known sprite frame is accepted before the path rules apply, so its name may hold
    // characters that a path may not.
    if (platform::SpriteFrameCache::shared().hasSpriteFrame(src)) return true;
    if (src.front() == '/' || src.find('\\') != std::string::npos || src.find(':') != std::string::npos) return false;
    // No ".." path step.
    for (std::size_t start = 0;;) {
        const auto slash = src.find('/', start);
        // Whole steps are compared: "a/../b" is refused, while "a..b/c" passes.
        if (src.substr(start, slash == std::string::npos ? std::string::npos : slash - start) == "..") return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

std::vector<NoticeMarkup::Piece> NoticeMarkup::parse(const std::string& input, const Settings& settings) {
    std::string text = cut(input);
    // A text that does not both start and end with an angle bracket gets a div around it;
    // otherwise its plain characters would have no style and be lost. An empty text becomes an
    // empty div and gives no pieces.
    const bool tagged = !text.empty() && text.front() == '<' && text.back() == '>';
    if (!tagged) text = "<div>" + text + "</div>";

    // The bottom entry is not popped, so stack.back() stays valid throughout. It collects the
    // pieces of closed elements and is the result in the end.
    std::vector<Open> stack(1);  // the text outside every element is not shown
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto open = text.find('<', pos);
        const auto close = open == std::string::npos ? std::string::npos : text.find('>', open);
        // An opening bracket without a closing one is no tag: the rest, bracket included, is shown
        // as text.
        if (close == std::string::npos) {
            addText(text.substr(pos), stack.back());
            break;
        }
        addText(text.substr(pos, open - pos), stack.back());
        const Tag tag = readTag(text.substr(open + 1, close - open - 1));
        pos = close + 1;
        if (tag.closing) {
            if (stack.size() == 1) {
                printLog("NOTICE", "closing tag without an element: </%s>", tag.name);
                continue;
            }
            Open done = std::move(stack.back());
            stack.pop_back();
            // The innermost element is already off the stack here, so a mismatch loses all it
            // gathered. In "<div>a<b>c</div>" the closing tag meets b, the c is dropped, and the
            // div ends with the text and shows the a.
            if (done.name != tag.name) {
                printLog("NOTICE", "closing tag </%s> does not match <%s>: its text is left out", tag.name, done.name);
                continue;
            }
            auto& into = stack.back().shown;
            into.insert(into.end(), done.shown.begin(), done.shown.end());
            continue;
        }
        // The picture goes to the enclosing element at once and does not depend on a closing tag.
        // An img without the closing slash is also pushed below, where it waits for its </img>.
        if (tag.name == "img") {
            if (auto picture = pictureOf(tag.attrs)) stack.back().shown.push_back(std::move(*picture));
        }
        if (tag.selfClosing) continue;
        Open element;
        element.name = tag.name;
        // An unknown element (and an img's inner text) shows its text as the enclosing element would.
        element.style = tag.name == "div" ? std::optional<Piece>(styleOf(tag.attrs, settings)) : stack.back().style;
        if (tag.name != "div" && tag.name != "img")
            printLog("NOTICE", "unknown tag <%s>: its text takes the enclosing attributes", tag.name);
        stack.push_back(std::move(element));
    }
    // Elements left open end with the text.
    while (stack.size() > 1) {
        // The innermost element goes first and is appended to its parent, which keeps the pieces
        // in text order.
        Open done = std::move(stack.back());
        stack.pop_back();
        auto& into = stack.back().shown;
        into.insert(into.end(), done.shown.begin(), done.shown.end());
    }
    return std::move(stack.front().shown);
}

platform::NodePtr NoticeMarkup::render(const std::string& text, const Settings& settings) {
    struct Line {
        std::vector<platform::NodePtr> nodes;
        double width = 0;
        double height = 0;
    };
    // One line exists from the start, so lines.back() is valid for the first piece.
    std::vector<Line> lines(1);
    const auto sizeOf = [](const platform::Node& node) {
        const auto size = node.getContentSize();
        // The layout needs the size as drawn. A negative scale mirrors the node, hence the
        // absolute value; rotation is not counted.
        return platform::Size{size.width * std::fabs(node.getScaleX()), size.height * std::fabs(node.getScaleY())};
    };
    for (const Piece& piece : parse(text, settings)) {
        if (piece.kind == Piece::Kind::LineFeed) {
            // This gives a line without nodes its height, so that two feeds in a row leave a
            // visible gap.
            lines.back().height = std::max(lines.back().height, piece.fontSize * platform::Label::kLineHeightFactor);
            lines.emplace_back();
            continue;
        }
        platform::NodePtr node;
        if (piece.kind == Piece::Kind::Picture) {
            const auto& frames = platform::SpriteFrameCache::shared();
            // Frames come before files, in the same order as in isSafeSource. A picture found in
            // neither place takes no room in the line.
            if (frames.hasSpriteFrame(piece.text)) {
                node = platform::Sprite::createWithSpriteFrameName(piece.text);
            } else if (platform::FileUtils::shared().isFileExist(piece.text)) {
                node = platform::Sprite::create(piece.text);
            } else {
                printLog("NOTICE", "picture not made: %s", piece.text);
                continue;
            }
            node->setScale(piece.scale);
            node->setRotation(piece.rotation);
            // A hidden picture still takes its width and height in the line.
            node->setVisible(piece.visible);
        } else {
            auto label = platform::Label::createWithSystemFont(piece.text, piece.font, piece.fontSize);
            label->setTextColor({piece.color.r, piece.color.g, piece.color.b, 255});
            if (piece.shadow)
                label->enableShadow({piece.shadow->color.r, piece.shadow->color.g, piece.shadow->color.b, 255},
                                    piece.shadow->offset, piece.shadow->blur);
            if (piece.outline)
                label->enableOutline({piece.outline->color.r, piece.outline->color.g, piece.outline->color.b, 255},
                                     piece.outline->size);
            if (piece.glow) label->enableGlow({piece.glow->r, piece.glow->g, piece.glow->b, 255});
            node = label;
        }
        const auto size = sizeOf(*node);
        Line* line = &lines.back();
        const double spacing = line->nodes.empty() ? 0 : settings.charSpacing;
        // With a limit of 100 and a spacing of 2, a line of 70 has no room for a node of 30, since
        // 102 is too wide. A node wider than the limit stays on a line that is still empty, so no
        // blank line is put before it.
        if (settings.maxWidth > 0 && !line->nodes.empty() && line->width + spacing + size.width > settings.maxWidth) {
            lines.emplace_back();
            line = &lines.back();
        }
        // The spacing is worked out again because the line may be a new one, whose first node has
        // none before it.
        line->width += (line->nodes.empty() ? 0 : settings.charSpacing) + size.width;
        line->height = std::max(line->height, size.height);
        line->nodes.push_back(std::move(node));
    }
    // The last line is empty after a final line feed, or when nothing was drawn, and would
    // otherwise add its spacing to the height.
    if (lines.back().nodes.empty() && lines.back().height == 0) lines.pop_back();

    double width = 0;
    double height = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        width = std::max(width, lines[i].width);
        height += lines[i].height + (i > 0 ? settings.lineSpacing : 0);
    }
    auto box = platform::Node::create();
    box->setContentSize({width, height});
    // Positions count upwards from the bottom, so the first line starts at the full height. Lines
    // of 20 and 30 with a spacing of 3 make 53: their middles lie at 43 and 15.
    double top = height;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) top -= settings.lineSpacing;
        const double middle = top - lines[i].height / 2;
        double x = 0;
        for (const auto& node : lines[i].nodes) {
            const auto size = sizeOf(*node);
            // Centred anchors line up labels and pictures of different heights on the middle of
            // the line, and let a picture turn within its place.
            node->setAnchorPoint({0.5, 0.5});
            node->setPosition({x + size.width / 2, middle});
            box->addChild(node);
            x += size.width + settings.charSpacing;
        }
        top -= lines[i].height;
    }
    return box;
}

}  // namespace qz
