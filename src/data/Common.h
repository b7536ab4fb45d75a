#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/Error.h"
#include "data/ModelRegistry.h"

// The data rules that the models and the widgets share: reward strings, attribute strings, the
// kinds of config ids, bag checks, item sources, enhance cost lists and bit flags.
namespace qz::common {

// --- list texts -----------------------------------------------------------------------------

// Splits at every one of the separator characters. The text after the last separator counts only
// when it is not empty; an empty text holds no pieces.
std::vector<std::string> splitList(const std::string& text, std::string_view separators);

// The text (a number counts as its text; null holds nothing) split on the separator characters,
// each piece trimmed of blanks and taken as a number. A piece that is no number is a qz::Error.
std::vector<double> string2NumberList(const Json& text, std::string_view separator);

// --- rewards ----------------------------------------------------------------------------------

// Reward string: entries "id:count[:third[:flag]]" separated by any of "$", "|", "#". A flag of 0
// drops the entry; id 1014 is one guard card whose config id is the second field.
// The list of reward items, or null for null.
Json parseRewardItems(const Json& text);
// {items: the non-currency items, <currency key>: count, ...}, or null for null.
Json parseReward(const Json& text);
std::optional<Json> getRewardRow(const Json& value, const std::string& field = "key");

// What an item icon hands to the detail popups.
struct ShowTypeInfo {
    std::string type;  // the display kind; "none" when no model serves the id
    Json item;         // the reward item as given to the model (or with `type` "none")
    RecordPtr record;  // the unsaved display record; null for "none"
};
ShowTypeInfo getShowTypeInfoOfReward(const Json& item);

// --- attributes -------------------------------------------------------------------------------

// Attribute string: entries "attrId:value" or "attrId:kind:value[:unlockLevel]" separated by "#".
// Each entry becomes {name, type, value, lock (only when given), display_name}.
Json parseAttrStr(const Json& text);
Json parseAttrStrList(const Json& texts);
// parseAttrStr with each value as its display text ("20%", or the bare number).
Json parseAttrStrWithHF(const Json& text);
// Stat name -> sum of the values of the kind-1 (additive) / kind-2 (multiplying) entries.
Json getAttrsUpInfo(const Json& entries);
Json getAttrsMultInfo(const Json& entries);
// Adds each entry of the attribute string (all of kind 2, else "only type == 2:" + text) to the
// first entry of `entries` with the same name and kind.
void calcAttrAdd(Json& entries, const Json& text);
// The display name of a stat name, or null.
Json getAttrName(const std::string& name);

// --- config ids -------------------------------------------------------------------------------

// "equip", "treasure", "mercenary", "nature", "treasure_fragment", "mercenary_fragment",
// "equip_fragment" or "none", by the id zones of system_config.
std::string getTypeByConfigId(const Json& configId);

struct IconType {
    std::string kind;                // "mercenary", "treasure", "weapon", ..., or "none"
    std::optional<std::string> sub;  // "talisman" or "steed" for treasures in those zones
};
IconType getIconTypeByConfigId(const Json& configId);

// The store of the id's kind; null for "none".
const ModelHooks* getModelsByConfigId(const Json& configId);

// --- bags -------------------------------------------------------------------------------------

// (true, message) for the first full bag of equipment, guard cards, treasures; else (false, "").
std::pair<bool, std::string> bagIsFull();
// For "nature", "equip", "treasure" or "guard": {money, bag_type} for the next 5 slots, or
// {err} when the bag is at its largest.
Json getExpandInfoByBagType(const std::string& bagKind);

// --- the rest ---------------------------------------------------------------------------------

// [{chapter_id, chapter_name, level_sequence, level_name}, ...] where the item drops; null when
// its row names no source.
Json getNatureSourceById(const Json& configId);

// The value for the quality in the column of the `strong` row of the level; +infinity when the
// quality is not listed.
double getStrongUpConsume(double level, double quality, const std::string& column);

// The bit at the position (0 = least significant).
int getBitOfNumber(std::int64_t number, int bit);

}  // namespace qz::common
