/*
 * Makes the building blocks the views share: coloured labels and rich text, frame-animation
 * effects, chained image loading, and grids, lists and pagers filled by a caller's cell maker.
 * Quality colours and effect names are looked up in the server configuration by nameColor and
 * resolveEffect, which throw when an entry can't be used. The scrolling lists rest on one rule: a
 * cell's tag is its index, counted from 1. Strip relies on it to create and drop cells as the view
 * moves, and the pager to find its pages.
 */
#include "views/common/helper.h"

#include <array>
#include <cctype>
#include <cmath>
#include <memory>

#include "data/Common.h"
#include "lib/App.h"
#include "lib/Device.h"
#include "lib/Display.h"
#include "lib/NodeExt.h"
#include "lib/ScrollViewExt.h"
#include "lib/Utils.h"
#include "platform/FileUtils.h"
#include "platform/actions/Actions.h"
#include "platform/scene/AnimationCache.h"
#include "platform/scene/Director.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SpriteBatchNode.h"
#include "platform/scene/SpriteFrameCache.h"
#include "platform/scene/TextureCache.h"
#include "platform/touch/EventDispatcher.h"
#include "platform/touch/EventListenerTouchOneByOne.h"
#include "platform/touch/Touch.h"

namespace qz {

using platform::Label;
using platform::NodePtr;
using platform::Size;

namespace {

constexpr int kFadeOutZOrder = 999;
constexpr int kVfxTag = 1;
// Upper bound for the numbered sheets getExistFiles probes, so the search ends even if the files
// go on.
constexpr int kMaxSheets = 99;

// Tested on the double, before the cast to a byte: 256 or 254.5 is refused here instead of being
// wrapped or cut.
bool wholeChannel(double v) {
    return std::isfinite(v) && v >= 0 && v <= 255 && v == std::floor(v);
}

platform::Color4B opaque(const platform::Color3B& c) {
    return {c.r, c.g, c.b, 255};
}

// --- colour markup ---------------------------------------------------------------------------

struct Run {
    std::string text;
    platform::Color3B color;
};

// "<color value=" [\"] r,g,b [\"] ">" at `at`: the colour and where the run's text starts.
std::optional<std::pair<platform::Color3B, std::size_t>> openTag(const std::string& line, std::size_t at) {
    static const std::string open = "<color value=";
    // `at` has to be a place where the opening text was found; it is skipped here without being
    // compared again.
    std::size_t i = at + open.size();
    if (i < line.size() && line[i] == '"') ++i;
    std::array<int, 3> rgb{};
    for (int k = 0; k < 3; ++k) {
        std::size_t start = i;
        int value = 0;
        // At most three digits are read per channel, so `value` stays below 1000. A fourth digit
        // is left standing, fails the test for the comma or the closing bracket and makes the tag
        // invalid.
        while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) && i - start < 3) {
            value = value * 10 + (line[i] - '0');
            ++i;
        }
        if (i == start || value > 255) return std::nullopt;
        rgb[static_cast<std::size_t>(k)] = value;
        if (k < 2) {
            if (i >= line.size() || line[i] != ',') return std::nullopt;
            ++i;
        }
    }
    if (i < line.size() && line[i] == '"') ++i;
    if (i >= line.size() || line[i] != '>') return std::nullopt;
    return std::make_pair(platform::Color3B{static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]),
                                            static_cast<std::uint8_t>(rgb[2])},
                          i + 1);
}

// Splits one line into runs of a single colour. `a<color value="255,0,0">b</color>c` gives a in
// the default colour, b in red and c in the default again. A line that is not empty yields at
// least one run, which newCustomRichText depends on.
std::vector<Run> markupRuns(const std::string& line, const platform::Color3B& defColor) {
    static const std::string open = "<color value=";
    static const std::string close = "</color>";
    std::vector<Run> runs;
    std::string plain;
    std::size_t i = 0;
    while (i < line.size()) {
        const std::size_t at = line.find(open, i);
        if (at == std::string::npos) break;
        const auto tag = openTag(line, at);
        const std::size_t end = tag ? line.find(close, tag->second) : std::string::npos;
        // A tag that can't be read, or that is not closed, stays in the text. The scan moves past
        // its opening words, so the same place is not found again and the loop advances.
        if (!tag || end == std::string::npos) {  // not markup: literal text
            plain += line.substr(i, at + open.size() - i);
            i = at + open.size();
            continue;
        }
        plain += line.substr(i, at - i);
        if (!plain.empty()) runs.push_back({plain, defColor});
        plain.clear();
        // The run ends at the first closing tag, so a second opening tag inside it is shown as
        // text in this run's colour.
        runs.push_back({line.substr(tag->second, end - tag->second), tag->first});
        i = end + close.size();
    }
    plain += line.substr(std::min(i, line.size()));
    if (!plain.empty()) runs.push_back({plain, defColor});
    return runs;
}

// Cuts the text at line breaks. "a\n\nb" gives "a", " " and "b": an empty line becomes one space,
// so it still gets a label and takes up height. A break at the very end adds no further line, and
// an empty text gives no lines.
std::vector<std::string> markupLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string piece;
    bool onlyBreaks = true;
    const auto finish = [&] {
        lines.push_back(onlyBreaks ? " " : piece);
        piece.clear();
        onlyBreaks = true;
    };
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            finish();
        } else {
            piece.push_back(c);
            onlyBreaks = false;
        }
    }
    if (!piece.empty()) finish();
    return lines;
}

// --- effects ---------------------------------------------------------------------------------

struct Effect {
    std::string name;
    // At least 1 when read from the configuration; a count passed in by the caller is taken as it
    // is.
    int frames;
};

// Finds the effect behind a key. If the configuration has the key, its value decides: "boom:12"
// gives the effect boom with 12 frames, whatever `frames` says. Otherwise the key itself is the
// effect's name, and the caller has to supply the count.
Effect resolveEffect(const std::string& key, std::optional<int> frames) {
    const Json& config = App::system_config();
    const auto it = config.is_object() ? config.find(key) : config.end();
    if (it == config.end()) {
        if (!frames) throw Error("effect " + key + " is no configuration key and has no frame count");
        return {key, *frames};
    }
    const std::string value = it->is_string() ? it->get<std::string>() : it->dump();
    const auto colon = value.find(':');
    const std::string count = colon == std::string::npos ? "" : value.substr(colon + 1);
    // Four digits at most keep std::stoi from overflowing. The test also has to come before the
    // call in the condition below, as std::stoi throws on text without a number.
    const bool digits =
        !count.empty() && count.size() <= 4 && count.find_first_not_of("0123456789") == std::string::npos;
    if (colon == 0 || !digits || std::stoi(count) < 1)
        throw Error("configuration " + key + " = \"" + value + "\" is not name:frames");
    return {value.substr(0, colon), std::stoi(count)};
}

// getAnimation puts folder and effect names into a pattern that is formatted later. Doubling the
// sign turns "a%b" into "a%%b", which formats back to "a%b" and does not use up the sheet number.
std::string escapePercent(const std::string& text) {
    std::string out;
    for (char c : text) {
        out.push_back(c);
        if (c == '%') out.push_back('%');
    }
    return out;
}

// Reads the parent's size once, so a parent resized afterwards leaves the sprite where it was.
void centreIn(platform::Sprite& sprite, const platform::Node& parent) {
    sprite.setAnchorPoint({0.5, 0.5});
    sprite.setPosition(parent.getContentSize().width / 2, parent.getContentSize().height / 2);
}

// The sprite starts without a picture; the animation the caller runs on it supplies the frames.
std::shared_ptr<platform::Sprite> vfxSprite(platform::Node& node) {
    auto sprite = platform::Sprite::create();
    node.addChild(sprite);
    return sprite;
}

// Loads one image at a time: the callback of each starts the next, and `done` runs after the last.
// With an empty list `done` runs at once, before the call returns. The callbacks share one list
// through the pointer, so the names are not copied at each step.
void loadInTurn(std::shared_ptr<std::vector<std::string>> files, std::size_t next, bool sheets, helper::Done done) {
    if (next >= files->size()) {
        if (done) done();
        return;
    }
    const std::string file = (*files)[next];
    platform::TextureCache::shared().addImageAsync(
        file, [files, next, sheets, done, file](const platform::TexturePtr& t) {
            // A file that can't be loaded is logged and the chain goes on, so `done` comes even
            // when images are lacking.
            if (!t) {
                printLog("ERR", "preload: image %s not found, skipped", file);
            } else if (sheets) {
                // The frames are added once their image is in the cache; the sheet's path is
                // derived from the image's.
                platform::SpriteFrameCache::shared().addSpriteFramesWithFile(helper::plistOfImage(file));
            }
            loadInTurn(files, next + 1, sheets, done);
        });
}

}  // namespace

// Accepts {r, g, b}, a text such as "255,128,0" or a list of three numbers. An object is turned
// into a list and passed through again. Input that can't be read ends with no channels, so it
// meets the same length test and the same error, which names `what`.
platform::Color3B helper::toColor(const Json& color, const std::string& what) {
    if (color.is_object() && color.contains("r") && color.contains("g") && color.contains("b"))
        return toColor(Json::array({color["r"], color["g"], color["b"]}), what);
    std::vector<double> channels;
    if (color.is_string()) {
        try {
            // The parser's own error is dropped here because the message below tells the caller
            // which colour was meant.
            channels = common::string2NumberList(color, ",");
        } catch (const Error&) {
            channels.clear();
        }
    } else if (color.is_array()) {
        for (const auto& c : color) {
            if (!c.is_number()) break;
            channels.push_back(c.get<double>());
        }
        // The loop stops at the first entry that is no number. Without this comparison [1, 2, 3,
        // "x"] would leave three channels and pass as a colour.
        if (channels.size() != color.size()) channels.clear();
    }
    if (channels.size() != 3 || !wholeChannel(channels[0]) || !wholeChannel(channels[1]) || !wholeChannel(channels[2]))
        throw Error(what + ": colour " + color.dump() + " is not three whole numbers 0..255");
    return {static_cast<std::uint8_t>(channels[0]), static_cast<std::uint8_t>(channels[1]),
            static_cast<std::uint8_t>(channels[2])};
}

// The name colour of a quality: NAME_COLOR_<quality> of the server configuration (missing: qz::Error).
platform::Color3B helper::nameColor(int quality) {
    const std::string key = "NAME_COLOR_" + std::to_string(quality);
    const Json& config = App::system_config();
    const auto it = config.find(key);
    if (it == config.end())
        throw Error("no configuration " + key + " for the name colour of quality " + std::to_string(quality));
    return toColor(*it, "configuration " + key);
}

// --- text ------------------------------------------------------------------------------------

std::shared_ptr<Label> helper::newLabel(const std::string& text, std::optional<double> fontSize, const Size& dimensions,
                                        const Json& color) {
    // Sizes below 18 are raised to it: a request for 12 gives 18, and no request gives 20.
    const double size = std::max(18.0, fontSize.value_or(20));
    auto label = Label::createWithSystemFont(text, device::font_name(), size, dimensions,
                                             platform::TextHAlignment::Center, platform::TextVAlignment::Center);
    label->setTextColor(opaque(color.is_null() ? platform::Color3B::white() : toColor(color, "newLabel")));
    label->enableShadow({92, 63, 49, 255}, {1, -1});
    display::warpNode(label);
    return label;
}

// Sets the parts side by side in one row. Labels 40 and 25 wide stand at x 0 and 40 and make a
// holder 65 wide. Anchoring them at the middle of their left edge keeps different font sizes
// centred on the same height.
platform::NodePtr helper::newColorfulLabel(const Json& parts, double lineHeight) {
    std::vector<std::shared_ptr<Label>> labels;
    for (const auto& part : parts) {
        // A text given as a number is written out, so 5 is shown as "5".
        const auto text = part.value("text", Json(""));
        std::optional<double> size;
        if (part.contains("font_size") && part["font_size"].is_number()) size = part["font_size"].get<double>();
        Size dims;
        if (part.contains("size") && part["size"].is_array() && part["size"].size() == 2)
            dims = Size(part["size"][0].get<double>(), part["size"][1].get<double>());
        labels.push_back(newLabel(text.is_string() ? text.get<std::string>() : text.dump(), size, dims,
                                  part.value("color", Json())));
    }
    auto holder = display::warpNode(platform::Node::create());
    double x = 0;
    for (const auto& label : labels) {
        label->setAnchorPoint({0, 0.5});
        label->setPosition(x, lineHeight / 2);
        x += label->getContentSize().width;
        holder->addChild(label);
    }
    holder->setContentSize(x, lineHeight);
    return holder;
}

// Cuts the format at its conversions and colours the inserted values. "Lv %d up" with 7 becomes
// "Lv " in the default colour, "7" in the tag colour and " up" in the default. Formatting the
// values one by one is what allows each its own colour and size.
platform::NodePtr helper::createColorfulLabel(const Json& conf, const std::string& format,
                                              const std::vector<FormatValue>& values) {
    const Json defColor = conf.value("defColor", Json("255,255,255"));
    const Json defSize = conf.value("defFontSize", Json(20));
    Json tagColors = conf.value("tagColors", Json());
    if (!tagColors.is_array()) tagColors = Json::array({conf.value("tagColor", defColor)});
    Json tagSizes = conf.value("fontSizes", Json());
    if (!tagSizes.is_array()) tagSizes = Json::array({conf.value("fontSize", defSize)});
    // When there are more conversions than entries, the later ones use the first entry, so a
    // single tagColor serves them together.
    const auto pick = [](const Json& list, std::size_t i) { return i < list.size() ? list[i] : list[0]; };

    Json parts = Json::array();
    std::size_t from = 0;
    std::size_t index = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        // A conversion reaches from the sign to the first lowercase letter, as in "%02d". A sign
        // that meets the end of the format first, as in "100%", stays literal text.
        std::size_t end = i + 1;
        while (end < format.size() && format[end] != '%' && !(format[end] >= 'a' && format[end] <= 'z')) ++end;
        if (end >= format.size() || format[end] == '%') continue;  // no conversion here
        // Checked before the value is read below, since the index would run past the end. Values
        // left over at the end are ignored.
        if (index >= values.size())
            throw Error("createColorfulLabel: \"" + format + "\" needs more than " + std::to_string(values.size()) +
                        " values");
        const std::string conversion = format.substr(i, end + 1 - i);
        parts.push_back({{"text", format.substr(from, i - from)}, {"color", defColor}, {"font_size", defSize}});
        parts.push_back({{"text", formatValues(conversion, std::span(&values[index], 1))},
                         {"color", pick(tagColors, index)},
                         {"font_size", pick(tagSizes, index)}});
        ++index;
        from = end + 1;
        // The loop's own increment then continues behind the conversion's letter.
        i = end;
    }
    if (index == 0) return newColorfulLabel(Json::array(), conf.value("height", 22.0));
    parts.push_back({{"text", format.substr(from)}, {"color", defColor}, {"font_size", defSize}});
    return newColorfulLabel(parts, conf.value("height", 22.0));
}

// Lays out text with colour markup in a box. The lines are first made into labels and measured,
// because the box may depend on them; then the last label of a line is widened to fill the row,
// and the labels are handed over in reading order.
platform::RichTextPtr helper::newCustomRichText(const std::string& text, const Json& size, double fontSize,
                                                const Json& defColor, const std::string& mode) {
    const platform::Color3B def = toColor(defColor, "newCustomRichText");
    Size box;
    if (size.is_number()) {
        // Height 0 stands for "as high as the text" and is replaced by the measured height below.
        box = Size(size.get<double>(), 0);
    } else if (size.is_array() && size.size() == 2 && size[0].is_number() && size[1].is_number()) {
        box = Size(size[0].get<double>(), size[1].get<double>());
    } else if (!size.is_null()) {
        throw Error("newCustomRichText: size " + size.dump() + " is neither a width nor [width, height]");
    }
    std::vector<std::vector<std::shared_ptr<Label>>> lines;
    double widest = 0;
    double height = 0;
    for (const auto& line : markupLines(text)) {
        auto& labels = lines.emplace_back();
        double w = 0, h = 0;
        for (const Run& run : markupRuns(line, def)) {
            auto label = Label::createWithSystemFont(run.text, device::font_name(), fontSize);
            label->setTextColor(opaque(run.color));
            w += label->getContentSize().width;
            h = std::max(h, label->getContentSize().height);
            labels.push_back(label);
        }
        widest = std::max(widest, w);
        height += h;
    }
    if (box.width == 0) box.width = widest;
    if (box.height == 0) box.height = height;
    // In "auto" mode the width is a maximum: a box of 300 around text 120 wide shrinks to 120 and
    // takes the text's own height.
    if (mode == "auto" && widest < box.width) box = Size(widest, height);

    auto rich = platform::RichText::create();
    rich->setContentSize(box);
    for (auto& labels : lines) {
        double rest = 0;
        for (std::size_t i = 0; i + 1 < labels.size(); ++i) rest += labels[i]->getContentSize().width;
        // There is a last label to take: markupLines gives no empty line, and markupRuns makes at
        // least one run from each.
        auto& last = labels.back();
        // In a box 300 wide, a first label of 80 leaves 220 for the last one. With the row filled,
        // the next line's first label can't move up beside it.
        if (rest + last->getContentSize().width < box.width)
            last->setDimensions(box.width - rest, last->getContentSize().height);
        for (const auto& label : labels) rich->pushBackElement(label);
    }
    display::warpNode(rich);
    return rich;
}

// Passes on nameColor's error for a quality without a colour; WidgetArt::nameColor tests for the
// key before it calls this.
void helper::updateNameColor(Label& label, int quality) {
    label.setColor(nameColor(quality));
}

std::string helper::timeString(double milliseconds) {
    // Written as a negation so that NaN ends here too, along with zero and negative times.
    if (!(milliseconds > 0)) return "00:00:00";
    // The cap keeps huge values inside the integer's range. The rest is whole division: 3725000
    // gives 1 hour, 2 minutes and 5 seconds, "01:02:05", and a started second is cut off.
    const auto d = static_cast<long long>(std::min(milliseconds, 9.0e15));
    const long long h = d / 3600000;
    const long long m = (d - h * 3600000) / 60000;
    const long long s = (d - h * 3600000 - m * 60000) / 1000;
    const auto two = [](long long v) {
        const std::string t = "0" + std::to_string(v);
        return t.substr(t.size() - 2);
    };
    return format("%s:%s:%s", two(h), two(m), two(s));
}

void helper::setTimeString(Label& label, double milliseconds) {
    label.setString(timeString(milliseconds));
}

// Writes the number of tens in n, rounded up, in Chinese numerals: 1 to 10 give 一, 95 gives 十 and
// 230 gives 二十三. The limit of 990 keeps the rounded value at 99 or below, so both digits lie
// within the table.
std::string helper::numberToChinese(int n) {
    static const char* const digits[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    if (n < 1 || n > 990) throw Error("numberToChinese: " + std::to_string(n) + " is outside 1..990");
    const int k = (n + 9) / 10;
    if (k < 10) return digits[k];
    const int t = k / 10;
    // A leading one is left out, so 10 is 十 and not 一十. The empty entry at place 0 does the same
    // for a missing unit, which makes 20 二十.
    return std::string(t == 1 ? "" : digits[t]) + "十" + digits[k % 10];
}

// The words rise for half a second and then fade. The caller adds the node to a parent and removes
// it again; nothing here takes it out once the fade is over. An item without a quality is looked
// up as quality 0.
platform::NodePtr helper::getAwardFlyWords(const Json& item) {
    const Json name = item.value("name", Json(""));
    const Json count = item.value("count", Json(0));
    const auto color = nameColor(item.value("quality", 0));
    // Converted to text because newColorfulLabel takes its colours as configuration values.
    const std::string colorText = format("%d,%d,%d", color.r, color.g, color.b);
    const Json parts =
        Json::array({{{"text", "获得 "}, {"color", "255,255,255"}, {"font_size", 22}},
                     {{"text", logText(name) + " x" + logText(count)}, {"color", colorText}, {"font_size", 22}}});
    auto node = newColorfulLabel(parts);
    node->setAnchorPoint({0.5, 0.5});
    // A plain pointer, since the action belongs to the node: a shared one inside the callback
    // would make the node keep itself alive.
    platform::Node* raw = node.get();
    node->runAction(
        platform::Sequence::create({platform::MoveBy::create(0.5, {0, 100}), platform::CallFunc::create([raw] {
                                        // The labels fade one by one because the holder is a plain
                                        // node that draws nothing itself.
                                        for (const auto& label : raw->getChildren())
                                            label->runAction(platform::FadeOut::create(1));
                                    })}));
    return node;
}

platform::NodePtr helper::showFadeOutText(const std::string& text, double fontSize, const Json& color) {
    auto rich = newCustomRichText(text, nullptr, fontSize, color);
    rich->setAnchorPoint({0.5, 0.5});
    rich->setPosition(display::cx(), display::cy());
    // Without a running scene the text is still returned, but it has no parent and is not shown.
    if (auto* scene = platform::Director::shared().getRunningScene()) scene->addChild(rich, kFadeOutZOrder);
    // Stands for a second, rises for half a second and then removes itself, so the caller has
    // nothing to clean up.
    rich->runAction(platform::Sequence::create(
        {platform::DelayTime::create(1), platform::MoveBy::create(0.5, {0, 100}), platform::RemoveSelf::create()}));
    return rich;
}

// --- effects ---------------------------------------------------------------------------------

std::vector<std::string> helper::getExistFiles(const std::string& pattern) {
    // Tries the numbers from 1 and stops at the first gap: with sheets 1, 2 and 4 present, the
    // result is 1 and 2. The pattern needs one whole-number conversion.
    std::vector<std::string> files;
    auto& fileUtils = platform::FileUtils::shared();
    for (int i = 1; i <= kMaxSheets; ++i) {
        const std::string file = format(pattern, i);
        if (!fileUtils.isFileExist(file)) break;
        files.push_back(fileUtils.fullPathForFilename(file));
    }
    return files;
}

// Builds the animation from its sheets and caches it. For the folder "vfx/" and the name "boom" it
// reads vfx/boom/boom-1.plist and onwards, then takes the frames boom_01.png, boom_02.png and so
// on.
platform::AnimationPtr helper::getAnimation(const std::string& folder, int frames, const std::string& name,
                                            double delay) {
    auto& cache = platform::AnimationCache::shared();
    // The name alone is the cache key. A later call with another folder, frame count or delay gets
    // the animation as it was first built.
    if (auto known = cache.getAnimation(name)) return known;
    auto& frameCache = platform::SpriteFrameCache::shared();
    for (const auto& sheet : getExistFiles(escapePercent(folder + name + "/" + name) + "-%d.plist"))
        frameCache.addSpriteFramesWithFile(sheet);
    std::vector<platform::SpriteFramePtr> found;
    for (int i = 1; i <= frames; ++i) {
        const std::string frameName = format("%s_%02d.png", name, i);
        if (auto frame = frameCache.getSpriteFrameByName(frameName)) {
            found.push_back(frame);
        } else {
            // A frame that can't be found is left out, so the animation gets shorter but still
            // plays.
            printLine("not texture:" + frameName);
        }
    }
    const bool any = !found.empty();
    auto animation = platform::Animation::create(std::move(found), delay);
    animation->setRestoreOriginalFrame(true);
    // An animation without frames is not cached, so the next call looks for the sheets again.
    if (any) cache.addAnimation(animation, name);
    return animation;
}

// Wraps the cached animation in a new action per call, so several sprites can play the same effect
// at once, each at its own frame.
platform::ActionPtr helper::getAnimate(const std::string& folder, int frames, const std::string& name, double delay) {
    return platform::Animate::create(getAnimation(folder, frames, name, delay));
}

// Plays the effect once on a sprite of its own, which then removes itself. The key is resolved
// before the sprite is added, so an unusable key throws and leaves the node as it was.
std::shared_ptr<platform::Sprite> helper::playVfxOn(platform::Node& node, const std::string& key,
                                                    std::optional<int> frames, double delay, Done done) {
    const Effect effect = resolveEffect(key, frames);
    // getAnimate returns the general action type and a sequence needs a finite one. The cast holds
    // because the object it makes is an Animate.
    auto animate =
        std::static_pointer_cast<platform::FiniteTimeAction>(getAnimate("vfx/", effect.frames, effect.name, delay));
    auto sprite = vfxSprite(node);
    // The callback is stored in an action of this very sprite, so it gets a handle that does not
    // keep the sprite alive.
    platform::NodeHandle handle = sprite->handle();
    auto action = platform::Sequence::create({animate, platform::CallFunc::create([handle, done] {
                                                  // The sprite goes first, so `done` finds the node
                                                  // without it and may start the next effect there.
                                                  if (auto self = handle.lock()) self->removeFromParent();
                                                  if (done) done();
                                              })});
    action->setTag(kVfxTag);
    sprite->runAction(action);
    return sprite;
}

std::shared_ptr<platform::Sprite> helper::playVfxOnCenter(platform::Node& node, const std::string& key,
                                                          std::optional<int> frames, std::optional<double> delay,
                                                          Done done) {
    auto sprite = playVfxOn(node, key, frames, delay.value_or(0.125), std::move(done));
    // Centring after the start is enough: the anchor is the sprite's middle, so frames of
    // different sizes share one centre.
    centreIn(*sprite, node);
    return sprite;
}

// Passes no frame count, so the key has to be in the configuration; otherwise resolveEffect
// throws.
std::shared_ptr<platform::Sprite> helper::playVfxOnCenter(platform::Node& node, const std::string& key, Done done) {
    return playVfxOnCenter(node, key, std::nullopt, std::nullopt, std::move(done));
}

// The endless form has no `done` and does not remove its sprite. It plays until the caller stops
// it or takes the returned sprite away.
std::shared_ptr<platform::Sprite> helper::playVfxRepeatOn(platform::Node& node, const std::string& key,
                                                          std::optional<int> frames, double delay) {
    const Effect effect = resolveEffect(key, frames);
    auto animate =
        std::static_pointer_cast<platform::FiniteTimeAction>(getAnimate("vfx/", effect.frames, effect.name, delay));
    auto sprite = vfxSprite(node);
    sprite->runAction(platform::RepeatForever::create(animate));
    return sprite;
}

std::shared_ptr<platform::Sprite> helper::playVfxRepeatOnCenter(platform::Node& node, const std::string& key,
                                                                std::optional<int> frames, double delay) {
    auto sprite = playVfxRepeatOn(node, key, frames, delay);
    centreIn(*sprite, node);
    return sprite;
}

void helper::flashNodePlay(DragonBonesNode& node, const std::string& action, Done done) {
    node.gotoAndPlay(action);
    // The end is timed by the action's duration, not reported by the animation, so another action
    // started on the node meanwhile does not hold `done` back.
    if (done) NodeExt(node).performWithDelay(std::move(done), node.getAnimationDuration(action));
}

std::shared_ptr<DragonBonesNode> helper::getAnimationOfRole(const Json& unitId, const std::string& action) {
    auto node = DragonBonesNode::createWidthUnitId(unitId);
    node->gotoAndPlay(action);
    // Anchored at the middle of its lower edge, so the position given to the figure is the point
    // it stands on.
    node->setAnchorPoint({0.5, 0});
    return node;
}

// --- loading ---------------------------------------------------------------------------------

void helper::asyncLoadTexture(const std::vector<std::string>& files, Done done) {
    // The names are copied, so the caller's list may go away while the images are still loading.
    loadInTurn(std::make_shared<std::vector<std::string>>(files), 0, false, std::move(done));
}

void helper::asyncLoadPlist(const std::vector<std::string>& files, Done done) {
    loadInTurn(std::make_shared<std::vector<std::string>>(files), 0, true, std::move(done));
}

// Removes up to two endings and adds ".plist": "ui/a.png" and "ui/a.pvr.ccz" both give
// "ui/a.plist". A slash found before a dot ends the search, so a dot in a folder name is left
// alone.
std::string helper::plistOfImage(const std::string& image) {
    std::string path = image;
    for (int i = 0; i < 2; ++i) {
        const auto dot = path.find_last_of("./");
        if (dot == std::string::npos || path[dot] != '.' || dot + 1 == path.size()) break;
        const std::string ext = path.substr(dot + 1);
        if (!std::all_of(ext.begin(), ext.end(), [](unsigned char c) { return std::isalnum(c); })) break;
        path.erase(dot);
    }
    return path + ".plist";
}

// --- small -----------------------------------------------------------------------------------

platform::Vec2 helper::getPoint(const std::string& text) {
    // "12,-5" gives the point 12, -5; one number or three are an error and not filled up or cut.
    const auto numbers = common::string2NumberList(text, ",");
    if (numbers.size() != 2) throw Error("getPoint: \"" + text + "\" is not two numbers");
    return {numbers[0], numbers[1]};
}

// Ties two buttons to one counter from min to max. It starts at 1, but neither the label nor
// `changed` hears of that; the caller sets the first text. With min 5 the first press on either
// button therefore leads to 5.
void helper::makeHoldNum(int min, int max, const NodePtr& minus, const NodePtr& plus,
                         const std::shared_ptr<Label>& label, std::function<void(int)> changed) {
    // Shared, because both buttons' callbacks have to count on the same value after this function
    // has returned.
    auto value = std::make_shared<int>(1);
    // Held weakly, so the buttons do not keep a label alive that has left the screen.
    std::weak_ptr<Label> shown = label;
    const auto step = [value, min, max, shown, changed](int by) {
        return [value, min, max, shown, changed, by] {
            *value += by;
            if (*value < min) *value = min;
            if (*value > max) *value = max;
            if (auto l = shown.lock()) l->setString(std::to_string(*value));
            // Also called at a limit, when the value has not moved.
            if (changed) changed(*value);
        };
    };
    NodeExt(display::warpNode(minus)).makeLongTap(step(-1), step(-1));
    NodeExt(display::warpNode(plus)).makeLongTap(step(1), step(1));
}

}  // namespace qz

// --- grids and lists -----------------------------------------------------------------------------

namespace qz {

namespace {

using platform::ScrollView;
using platform::ScrollViewPtr;

// Passes a maker's node through and stops at an empty one, so the error names the index before the
// node is used.
platform::NodePtr made(platform::NodePtr node, int index) {
    if (!node) throw Error("the cell maker gave no node for index " + std::to_string(index));
    return node;
}

// {a, b}, a single number n as {n, 0}, or the default.
std::pair<double, double> pairOf(const Json& conf, const char* key, std::pair<double, double> fallback) {
    const auto it = conf.find(key);
    if (it == conf.end() || it->is_null()) return fallback;
    // The zero has a meaning for the readers: a grid's "size" of 4 is four columns with no limit
    // on rows, and a width alone as "adaptContentSize" leaves the height open.
    if (it->is_number()) return {it->get<double>(), 0};
    if (it->is_array() && it->size() == 2 && (*it)[0].is_number() && (*it)[1].is_number())
        return {(*it)[0].get<double>(), (*it)[1].get<double>()};
    throw Error(std::string("grid configuration ") + key + " " + it->dump() + " is not a number or a pair");
}

// The list along one axis: which cells exist follows the offset.
struct Strip {
    bool horizontal;
    bool topDown;  // vertical only
    Json items;
    helper::CellMaker make;
    // Measured on the first cell and used for the whole list, so the maker has to give cells of
    // equal size.
    Size cell;
    double gap;

    int count() const { return static_cast<int>(items.size()); }
    // The distance from the start of one cell to the start of the next, on which the slots and the
    // visible range are both based.
    double step() const { return (horizontal ? cell.width : cell.height) + gap; }
    platform::Vec2 slot(int index) const {
        if (horizontal) return {(index - 1) * step(), 0};
        // Heights count upwards from the bottom. In a list of five, index 1 stands four steps up
        // when the order is top-down, and at 0 otherwise.
        return {0, (topDown ? count() - index : index - 1) * step()};
    }
    void place(platform::Node& container, const platform::NodePtr& node, int index) const {
        node->ignoreAnchorPointForPosition(false);
        node->setAnchorPoint({0, 0});
        node->setPosition(slot(index));
        // The index goes in as the tag; onScroll and pageAt recognise cells by it.
        container.addChild(node, 0, index);
    }
    // Keeps just the cells that touch the window. From the offset it works out the first and last
    // of them, drops the others and makes those that are lacking; cells still in view are left as
    // they are, with their state.
    void onScroll(ScrollView& view) const {
        const double at = horizontal ? -view.getContentOffset().x : -view.getContentOffset().y;
        const double extent = horizontal ? view.getContainerSize().width : view.getContainerSize().height;
        const double window = horizontal ? view.getViewSize().width : view.getViewSize().height;
        // Pulled past an end: nothing changes. A list shorter than its view has only the lower end.
        if (at < 0 || at > std::max(0.0, extent - window)) return;
        // For cells of 100 with a gap of 10, an offset of 250 and a window of 300, first is
        // ceil(150 / 110) + 1 = 3 and last is ceil(550 / 110) = 5. Cell 2 ends at 210, before the
        // window, and cell 6 starts at 550, just behind it.
        int first = std::max(1, static_cast<int>(std::ceil((at - (step() - gap)) / step())) + 1);
        int last = std::min(count(), static_cast<int>(std::ceil((at + window) / step())));
        if (!horizontal && topDown) {
            // Slots were counted from the bottom, but a top-down list numbers from the top. Of ten
            // cells, slots 3 to 5 are the indexes 6 to 8, so the two ends change places.
            const int mirrored = count() + 1 - last;
            last = count() + 1 - first;
            first = mirrored;
        }
        auto& container = *view.getContainer();
        // Collected first and removed afterwards, because removing a child would disturb the loop
        // over the children.
        std::vector<platform::NodePtr> gone;
        std::vector<bool> present(static_cast<std::size_t>(count()) + 1, false);
        for (const auto& child : container.getChildren()) {
            const int tag = child->getTag();
            if (tag < first || tag > last) {
                gone.push_back(child);
            } else {
                present[static_cast<std::size_t>(tag)] = true;
            }
        }
        for (const auto& child : gone) container.removeChild(child);
        for (int i = first; i <= last; ++i) {
            if (!present[static_cast<std::size_t>(i)]) place(container, made(make(items[i - 1], i), i), i);
        }
    }
};

// Builds a scrolling list in one direction. The view's size is given in one of two ways: an extent
// with the number of cells to spread over it, or a "size" with a fixed "space". The first cell is
// made at once, since its size is needed for either the view or the content.
ScrollViewPtr newStrip(const Json& items, const Json& conf, const helper::CellMaker& make, bool horizontal) {
    const char* extentKey = horizontal ? "width" : "height";
    Strip strip{horizontal, conf.value("order", 0) == 0, items.is_array() ? items : Json::array(), make, {}, 0};
    const bool spread = conf.contains(extentKey) && conf.contains("number");
    Size view;
    platform::NodePtr first;
    if (strip.count() > 0) {
        first = made(make(strip.items[0], 1), 1);
        strip.cell = first->getContentSize();
    }
    if (spread) {
        const double extent = conf[extentKey].get<double>();
        const double number = conf["number"].get<double>();
        const double cellExtent = horizontal ? strip.cell.width : strip.cell.height;
        // Shares the rest of the extent among the gaps: 500 for four cells of 110 leaves 60, or 20
        // for each of three gaps. Cells too large for the extent get no gap instead of a negative
        // one.
        strip.gap = number > 1 ? std::max(0.0, (extent - number * cellExtent) / (number - 1)) : 0;
        view = horizontal ? Size(extent, strip.cell.height) : Size(strip.cell.width, extent);
    } else if (conf.contains("size")) {
        const auto size = pairOf(conf, "size", {0, 0});
        view = Size(size.first, size.second);
        strip.gap = conf.value("space", 0.0);
    } else {
        printError("viewConf invalid");
    }
    auto scroll = ScrollView::create(view);
    scroll->setDirection(horizontal ? ScrollView::Direction::Horizontal : ScrollView::Direction::Vertical);
    scroll->ignoreAnchorPointForPosition(false);
    // An empty list ends here as an empty view without a handler; the division by the step in
    // onScroll needs a measured cell.
    if (!first) return scroll;
    const int n = strip.count();
    // One gap fewer than cells, so the content ends flush with the last cell.
    const double extent = (horizontal ? strip.cell.width : strip.cell.height) * n + strip.gap * (n - 1);
    scroll->setContentSize(horizontal ? Size(extent, strip.cell.height) : Size(strip.cell.width, extent));
    strip.place(*scroll->getContainer(), first, 1);
    // The handler owns a copy of the strip with its items and maker, so the list goes on working
    // after the caller's own are gone.
    scroll->setScrollHandler([strip](ScrollView& v) { strip.onScroll(v); });
    // Has to follow the handler, so that this first move can fill the window with cells.
    scroll->setContentOffset({0, 0});
    return scroll;
}

platform::NodePtr pageAt(ScrollView& view, int index) {
    return view.getContainer()->getChildByTag(index);
}

// Drags that flip one page at a time; a cancelled touch goes back to the held page.
void makePager(const ScrollViewPtr& pager, const Json& items, double pageWidth, const helper::PageCallback& onPage) {
    struct Hold {
        // Empty while no touch is held; the move, end and cancel handlers return early on that.
        platform::NodePtr page;
        platform::Vec2 offset;
        platform::Vec2 start;
    };
    auto hold = std::make_shared<Hold>();
    // A plain pointer, because the listener is bound to the pager itself and a shared one could
    // keep the pager alive through its own listener.
    ScrollView* view = pager.get();
    const int n = static_cast<int>(items.size());
    const auto show = [view, items, pageWidth, onPage, n](int target, bool report) {
        // Swiping back from page 1 asks for page 0 and stays at 1; past the last page it works the
        // same way.
        target = std::clamp(target, 1, n);
        // Moved before the callback, so the page handed to onPage has had its chance to be
        // created.
        view->setContentOffset({-(target - 1) * pageWidth, 0});
        if (report && onPage) onPage(items[target - 1], target, pageAt(*view, target));
    };
    auto listener = platform::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [view, hold](platform::Touch& touch, platform::Event&) {
        const auto p = view->convertTouchToNodeSpace(touch);
        const auto& size = view->getViewSize();
        if (!(p.x > 0 && p.x < size.width && p.y > 0 && p.y < size.height)) return false;
        // The pages' boxes are in the container's coordinates, which shift with the offset, so the
        // view's own point would hit the wrong page after scrolling.
        const auto inContainer = view->getContainer()->convertTouchToNodeSpace(touch);
        for (const auto& page : view->getContainer()->getChildren()) {
            if (!page->getBoundingBox().containsPoint(inContainer)) continue;
            *hold = {page, view->getContentOffset(), touch.getLocation()};
            return true;
        }
        return false;
    };
    listener->onTouchMoved = [view, hold, pageWidth](platform::Touch& touch, platform::Event&) {
        if (!hold->page) return;
        const double width = view->getViewSize().width;
        const double pageX = hold->page->getPositionX();
        const double left = pageX + view->getContentOffset().x;
        // Counted from where the touch began, so small moves add up without rounding or drift.
        double x = hold->offset.x + (touch.getLocation().x - hold->start.x);
        // The two limits keep a strip 3 wide of the held page inside the view. With a view of 600
        // and the page at 600, the offset becomes -3 and the page's left edge stands at 597.
        if (left >= width - 3) {
            x = width - pageX - 3;
        } else if (left + pageWidth <= 3) {
            x = -(pageX + pageWidth) + 3;
        }
        // The view's own limits come last, so the first and last page can't be pulled off the
        // ends.
        x = std::clamp(x, view->minContainerOffset().x, view->maxContainerOffset().x);
        view->setContentOffset({x, 0});
    };
    listener->onTouchEnded = [view, hold, pageWidth, show](platform::Touch&, platform::Event&) {
        if (!hold->page) return;
        const auto page = std::move(hold->page);
        hold->page.reset();
        const double p = page->getPositionX() + view->getContentOffset().x;
        // With page and view both 600 wide the threshold is 400: a page whose left edge is at 200
        // or more gives way to the one before, and at -200 or less to the one after. A drag by a
        // third is thus enough.
        const double threshold = pageWidth * 2 / 3;
        int target = page->getTag();
        if (p >= view->getViewSize().width - threshold) {
            --target;
        } else if (p + pageWidth <= threshold) {
            ++target;
        }
        // Reports the page even when the touch ends on the one it began on.
        show(target, true);
    };
    listener->onTouchCancelled = [hold, show](platform::Touch&, platform::Event&) {
        if (!hold->page) return;
        const int held = hold->page->getTag();
        hold->page.reset();
        show(held, false);
    };
    platform::Director::shared().eventDispatcher().addEventListenerWithSceneGraphPriority(listener, pager.get());
}

// Fills an existing view with the whole list at once, unlike Strip, and returns the cells in the
// items' order. The positions are taken from each cell's own size times its place, so they fit
// together when the cells are equally large.
std::vector<platform::NodePtr> fillList(ScrollView& view, double gap, const Json& items, const helper::CellMaker& make,
                                        bool horizontal) {
    ScrollViewExt(view).initBar();
    auto container = helper::resetScrollContainer(view);
    std::vector<platform::NodePtr> cells;
    // The content is 100 longer than the cells and their gaps. Three cells of 50 with a gap of 10
    // make 280.
    double extent = 100;
    int index = 0;
    for (const auto& item : items) {
        ++index;
        auto cell = made(make(item, index), index);
        container->addChild(cell);
        extent += (horizontal ? cell->getContentSize().width : cell->getContentSize().height) + gap;
        cells.push_back(cell);
    }
    const auto& viewSize = view.getViewSize();
    view.setContentSize(horizontal ? Size(extent, viewSize.height) : Size(viewSize.width, extent));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        auto& cell = *cells[i];
        const auto size = cell.getContentSize();
        const double k = static_cast<double>(i);
        cell.ignoreAnchorPointForPosition(false);
        cell.setAnchorPoint({0, 0});
        if (horizontal) {
            cell.setPosition(k * size.width + k * gap, 0);
        } else {
            // Measured down from the top, which is why the extent has to be complete first. With
            // an extent of 280 the first cell of 50 stands at 230 and the third at 110, so the
            // spare room lies below the last cell.
            cell.setPosition(0, extent - (k * size.height + k * gap) - size.height);
        }
    }
    return cells;
}

}  // namespace

// Lays cells out in rows, left to right and top to bottom. Places are first noted from the top
// left corner, then the box is sized, and only after that are the cells positioned, since heights
// count from the bottom. `conf` may be changed: an open height in "adaptContentSize" is written
// back.
platform::NodePtr helper::newGridBox(const Json& items, Json& conf, const GridCellMaker& make, const std::string& mode,
                                     const std::string& batchImage) {
    const Json list = items.is_array() ? items : Json::array();
    const int n = static_cast<int>(list.size());
    const auto [gapX, gapY] = pairOf(conf, "spacing", {0, 0});
    const auto [columnsGiven, rowsGiven] = pairOf(conf, "size", {static_cast<double>(n), 0});
    // At least one column, because the count is a divisor below and an empty list without a "size"
    // would give 0.
    const int columns = std::max(1, static_cast<int>(columnsGiven));
    const int rows = std::max(0, static_cast<int>(rowsGiven));
    const bool fixed = mode == "fixed";

    platform::NodePtr parent;
    if (!batchImage.empty()) {
        if (!platform::FileUtils::shared().isFileExist(batchImage)) throw Error("Image not exist: " + batchImage);
        parent = platform::SpriteBatchNode::create(batchImage, static_cast<std::size_t>(std::max(1, n)));
    } else {
        parent = platform::Node::create();
    }
    // Outside "fixed" mode just the filled columns count: three items in a grid of five columns
    // are sized as three.
    const int sizingColumns = fixed ? columns : std::min(n, columns);
    // Rounds up, so seven items in three columns need three rows.
    const int neededRows = (n + columns - 1) / columns;
    const int sizingRows = fixed && rows > 0 ? rows : neededRows;
    // A given number of rows limits the grid: of ten items in three columns and two rows, six are
    // made and the rest is left out.
    const int count = rows == 0 ? n : std::min(n, columns * rows);

    struct Placed {
        platform::NodePtr node;
        double x, top;
    };
    std::vector<Placed> cells;
    double runX = 0, rowHeight = 0, boxW = 0, boxH = 0;
    for (int i = 1; i <= count; ++i) {
        GridCell cell = make(list[i - 1], i, *parent);
        made(cell.node, i);
        cell.node->ignoreAnchorPointForPosition(false);
        cell.node->setAnchorPoint({0, 0});
        // boxH is so far the height of the finished rows with their gaps, and so the top of the
        // current one. The cell's own x shifts its node without widening the row.
        cells.push_back({cell.node, runX + cell.x, boxH});
        const auto size = cell.node->getContentSize();
        rowHeight = std::max(rowHeight, size.height);
        runX += size.width;
        // A row is closed when it is full or the items run out. It is as high as its tallest cell,
        // and the last one adds no gap.
        if (i == count || i % columns == 0) {
            boxW = std::max(boxW, runX);
            boxH += rowHeight + (i == count ? 0 : gapY);
            runX = 0;
            rowHeight = 0;
        } else {
            runX += gapX;
        }
    }
    if (fixed) {
        // The gaps count, so cells never spill out of the box.
        const Size last = cells.empty() ? Size() : cells.back().node->getContentSize();
        // Counts the full grid, filled or not, by the last cell's size: three columns of 80 with
        // gaps of 10 are 260 wide even for one item.
        boxW = sizingColumns * last.width + std::max(0, sizingColumns - 1) * gapX;
        boxH = sizingRows * last.height + std::max(0, sizingRows - 1) * gapY;
    }
    double extraX = 0, extraY = 0;
    if (conf.contains("adaptContentSize")) {
        Json& target = conf["adaptContentSize"];
        auto [targetW, targetH] = pairOf(conf, "adaptContentSize", {boxW, boxH});
        // Only a width was given, so the height found above is used and stored in `conf`, where
        // the caller can read it.
        if (targetH == 0) {
            targetH = boxH;
            target = Json::array({targetW, targetH});
        }
        // Spreads the cells when no gap was set: a target of 300 around a box of 240 in four
        // columns adds 20 between neighbours. A gap set by the caller is kept.
        if (gapX == 0) extraX = (targetW - boxW) / std::max(1, sizingColumns - 1);
        if (gapY == 0) extraY = (targetH - boxH) / std::max(1, sizingRows - 1);
        if (fixed) {
            boxW += std::max(0, sizingColumns - 1) * std::max(0.0, extraX);
            boxH += std::max(0, sizingRows - 1) * std::max(0.0, extraY);
        } else {
            boxW = targetW;
            boxH = targetH;
        }
    }
    for (std::size_t k = 0; k < cells.size(); ++k) {
        // The division is done on whole numbers before the cast, which gives the row; the
        // remainder gives the column.
        const auto r = static_cast<double>(k / static_cast<std::size_t>(columns));
        const auto c = static_cast<double>(k % static_cast<std::size_t>(columns));
        auto& cell = cells[k];
        const double top = cell.top + r * extraY;
        // Turns the distance from the top into a height from the bottom: in a box of 200, a cell
        // of 50 in the first row stands at 150.
        cell.node->setPosition(cell.x + c * extraX, boxH - (top + cell.node->getContentSize().height));
        parent->addChild(cell.node);
    }
    parent->setContentSize(boxW, boxH);
    return parent;
}

platform::ScrollViewPtr helper::newHListBox(const Json& items, const Json& conf, const CellMaker& make) {
    return newStrip(items, conf, make, true);
}

platform::ScrollViewPtr helper::newVListBox(const Json& items, const Json& conf, const CellMaker& make) {
    return newStrip(items, conf, make, false);
}

// Makes a pager that opens at page `start`, counted from 1. A start outside the list, which
// includes every start in an empty list, is logged and gives null, so the caller has to test the
// result.
platform::ScrollViewPtr helper::newPageBox(const Json& items, int start, const CellMaker& make, PageCallback onPage) {
    const int n = items.is_array() ? static_cast<int>(items.size()) : 0;
    if (start < 1 || start > n) {
        printError("cellIdx is invalid: %d-%d", start, n);
        return nullptr;
    }
    // This cell serves for measuring and is then dropped; the list makes its own, so the maker is
    // called more than once for index 1 and should have no lasting effects.
    const Size page = made(make(items[0], 1), 1)->getContentSize();
    // No "space" is given, so the pages touch and page k starts at (k - 1) times the page width,
    // as the offsets here and in makePager assume.
    auto pager = newHListBox(items, {{"size", {page.width, page.height}}}, make);
    pager->setContentOffset({-(start - 1) * page.width, 0});
    if (onPage) onPage(items[start - 1], start, pageAt(*pager, start));
    // The view's own dragging is switched off because makePager moves it by its own listener; both
    // together would pull at the same offset.
    pager->setTouchEnabled(false);
    makePager(pager, items, page.width, onPage);
    return pager;
}

// Empties the container but keeps the container itself, so the view's size and handlers stay in
// place.
platform::NodePtr helper::resetScrollContainer(platform::ScrollView& view) {
    view.getContainer()->removeAllChildren();
    return view.getContainer();
}

std::vector<platform::NodePtr> helper::fillXListView(platform::ScrollView& view, double gap, const Json& items,
                                                     const CellMaker& make) {
    return fillList(view, gap, items, make, true);
}

std::vector<platform::NodePtr> helper::fillYListView(platform::ScrollView& view, double gap, const Json& items,
                                                     const CellMaker& make) {
    return fillList(view, gap, items, make, false);
}

}  // namespace qz
