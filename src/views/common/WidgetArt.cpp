/*
 * Turns loosely typed configuration values into picture paths and writes them to a view's outlets.
 * The lookups go through whole or the tables and give no value when there is no picture, and show
 * and showIcon accept that as it is, so callers can chain the two without checks. An outlet absent
 * from the layout is skipped, which lets layouts with different outlets share these calls.
 */
#include "views/common/WidgetArt.h"

#include <cmath>
#include <map>

#include "data/Common.h"
#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/Log.h"
#include "lib/Utils.h"
#include "platform/scene/Label.h"
#include "platform/scene/Sprite.h"
#include "views/CCBLayer.h"
#include "views/common/helper.h"

namespace qz {

namespace {

const std::map<std::string, std::string>& typeIconMap() {
    static const std::map<std::string, std::string> map = {
        {"clothe", "ui/icons/icon_mark_l.png"},
        {"equip", "ui/icons/icon_mark_b.png"},
        {"equip_fragment", "ui/icons/icon_mark_e.png"},
        {"hat", "ui/icons/icon_mark_k.png"},
        {"mercenary", "ui/icons/icon_mark_c.png"},
        {"mercenary_fragment", "ui/icons/icon_mark_f.png"},
        {"nature", "ui/icons/icon_mark_h.png"},
        {"necklace", "ui/icons/icon_mark_j.png"},
        {"steed", "ui/icons/icon_mark_n.png"},
        {"stuff", "ui/icons/icon_mark_a.png"},
        {"talisman", "ui/icons/icon_mark_i.png"},
        {"treasure", "ui/icons/icon_mark_g.png"},
        {"treasure_fragment", "ui/icons/icon_mark_d.png"},
        {"weapon", "ui/icons/icon_mark_m.png"},
    };
    return map;
}

// Picks the letter at place `value`, counted from 1. With "aabcdd", 1 and 2 both give a and 3
// gives b, while 7, 0 or 2.5 give nothing.
std::optional<std::string> lettered(std::string_view prefix, std::string_view letters, const Json& value) {
    const auto n = WidgetArt::whole(value);
    if (!n || *n < 1 || *n > static_cast<int>(letters.size())) return std::nullopt;
    const char letter = letters[static_cast<std::size_t>(*n - 1)];
    if (letter == '-') return std::nullopt;
    return std::string(prefix) + letter + ".png";
}

}  // namespace

std::optional<std::string> WidgetArt::frame(std::string_view prefix, std::string_view letters, const Json& quality) {
    return lettered(prefix, letters, quality);
}

std::optional<std::string> WidgetArt::careerIcon(const Json& career) {
    return lettered("ui/icons/cardicon_", "abcde", career);
}

std::optional<std::string> WidgetArt::raceIcon(const Json& race) {
    return lettered("ui/icons/cardsort_", "abcde", race);
}

std::optional<std::string> WidgetArt::kindMark(const Json& configId, std::string* kind) {
    // The id zones come with the server configuration: before it there is no kind to mark.
    if (!App::hasConfig()) {
        // Callers print this name when no mark is found, so it is set on this path as well.
        if (kind) *kind = "none";
        return std::nullopt;
    }
    const common::IconType type = common::getIconTypeByConfigId(configId);
    const auto& map = typeIconMap();
    // The sub-kind is tried first because it is the narrower one. If it has no picture, the search
    // goes on with the kind, and `kind` is overwritten to match.
    if (type.sub) {
        if (kind) *kind = *type.sub;
        if (const auto it = map.find(*type.sub); it != map.end()) return it->second;
    }
    if (kind) *kind = type.kind;
    if (const auto it = map.find(type.kind); it != map.end()) return it->second;
    return std::nullopt;
}

std::optional<std::string> WidgetArt::configIcon(const Json& configId) {
    const Json icon = TableMetaHelper::getIconByConfigId(configId);
    if (icon.is_string() && !icon.get<std::string>().empty()) return icon.get<std::string>() + ".png";
    printLog("WARN", "no icon in the tables for id %s", configId.dump());
    return std::nullopt;
}

void WidgetArt::show(CCBLayer& view, const std::string& outlet, const std::optional<std::string>& image) {
    const auto sprite = view.getNode<platform::Sprite>(outlet);
    if (!sprite) return;
    if (!image) {
        sprite->setVisible(false);
        return;
    }
    sprite->setTexture(*image);
    // An earlier value without a picture may have hidden the sprite, and setting a texture alone
    // would not bring it back.
    sprite->setVisible(true);
}

void WidgetArt::showIcon(CCBLayer& view, const std::string& outlet, const std::optional<std::string>& image) {
    const auto sprite = view.getNode<platform::Sprite>(outlet);
    if (!sprite) return;
    if (image) {
        sprite->setTexture(*image);
    } else {
        // A null texture empties the sprite while its visibility stays untouched, which is the
        // difference from show.
        sprite->setTexture(platform::TexturePtr());
    }
}

void WidgetArt::setText(CCBLayer& view, const std::string& outlet, const std::string& text) {
    if (const auto label = view.getNode<platform::Label>(outlet)) label->setString(text);
}

void WidgetArt::nameColor(platform::Label& label, const Json& quality) {
    const auto q = whole(quality);
    // helper::updateNameColor throws when the colour key is absent, so the key is tested first.
    // The configuration in turn may be read only after hasConfig.
    if (!q || !App::hasConfig() || !App::system_config().contains("NAME_COLOR_" + std::to_string(*q))) return;
    helper::updateNameColor(label, *q);
}

void WidgetArt::setVisible(CCBLayer& view, const std::string& outlet, bool visible) {
    if (const auto node = view.getNode(outlet)) node->setVisible(visible);
}

std::string WidgetArt::text(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return numberText(value.get<double>());
    return "";
}

std::optional<int> WidgetArt::whole(const Json& value) {
    const auto number = TableMetaHelper::numberOf(value);
    // NaN and infinity are sorted out before the rounding test. 3.0 passes as 3, while 3.5 gives
    // nothing.
    if (!number || !std::isfinite(*number) || std::floor(*number) != *number) return std::nullopt;
    // Keeps the cast below within the range of int.
    if (std::abs(*number) > 1e9) return std::nullopt;
    return static_cast<int>(*number);
}

// Looks the key up as one flat name: "baseOutfit.id" is a single field with a dot in it, not a
// path into a nested object. The result is a copy, so changing it leaves the record alone.
Json WidgetArt::field(const Json& record, const std::string& key) {
    if (!record.is_object()) return nullptr;
    const auto it = record.find(key);
    return it == record.end() ? Json() : *it;
}

// A field holding null counts as lacking and takes the default. The record is passed by value, so
// the caller's own copy changes only if the result is assigned back, as TreasureBox does.
Json WidgetArt::completed(Json record, const Json& defaults) {
    if (!record.is_object()) record = Json::object();
    for (const auto& [key, value] : defaults.items())
        if (!record.contains(key) || record[key].is_null()) record[key] = value;
    return record;
}

}  // namespace qz
