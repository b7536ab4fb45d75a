/*
 * Turns the compact texts of the configuration tables into JSON and answers questions about config
 * ids. Texts are cut by splitList() and read by string2NumberList(), on which the reward,
 * attribute, source and cost parsers build, fetching the rows they name through TableMetaHelper.
 * Ids are sorted into kinds by number zones read once from the system configuration, and the kind
 * leads through ModelRegistry to the hooks that lend bag sizes, counts and display records.
 * Malformed text throws an Error, while absent text gives null, an empty list or another value
 * that stands for nothing.
 */
#include "data/Common.h"

#include <cmath>
#include <limits>
#include <map>

#include "lib/Record.h"
#include "lib/Utils.h"
#include "data/GameConfig.h"
#include "data/TableMetaHelper.h"

namespace qz::common {

namespace {

// A reward entry that starts with this id names a mercenary: its second field is then the
// mercenary's id and not a count.
constexpr double kGuardCardId = 1014;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string trimmed(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Whole numbers stay integers in JSON, so counts and ids read back as they were written.
Json numberJson(double value) {
    // Below 2^53 a double holds every whole number exactly, so the cast loses nothing: 3.0 becomes
    // 3 and 2.5 stays. Infinity and NaN fail the test and stay doubles.
    if (value == std::floor(value) && std::fabs(value) < 9007199254740992.0) return static_cast<std::int64_t>(value);
    return value;
}

std::string idText(double id) {
    return TableMetaHelper::keyOf(id);
}

// A value in an error message; broken text in outside data must not fail the message itself.
std::string shown(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Texts of the rules: a text as it is, a number as its text, null as nothing.
std::optional<std::string> textOf(const Json& value, const char* what) {
    // Kept apart from an empty text, because callers answer the two differently:
    // parseRewardItems() gives null for null and an empty list for "".
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return idText(value.get<double>());
    throw Error(std::string(what) + " is not text: " + shown(value));
}

// A missing column reads the same as a null one. The result is a copy, so the row may be changed
// afterwards.
Json columnOf(const Json& row, const char* name) {
    const auto it = row.find(name);
    return it == row.end() ? Json() : *it;
}

// A value that yields no number matches nothing, so bad cells are passed over without an error.
bool numberIs(const Json& value, double expected) {
    const auto number = TableMetaHelper::numberOf(value);
    return number && *number == expected;
}

// The row's icon, or its head icon when it has none.
void setIcon(Json& item, const Json& row) {
    // The icon is copied out before item changes, so item and row may be the same object, as
    // rewardItem() passes them.
    Json icon = columnOf(row, "icon");
    if (icon.is_null()) icon = columnOf(row, "icon_head");
    if (icon.is_null())
        item.erase("icon");
    else
        item["icon"] = icon;
}

Json rewardItem(const std::vector<double>& fields, const std::string& entry) {
    if (fields.size() < 2) throw Error("bad reward entry: " + entry);
    // The entry "1014:205" gives mercenary 205 with a count of 1, whatever fields follow.
    if (fields[0] == kGuardCardId) {
        auto row = TableMetaHelper::getRow("mercenary", fields[1]);
        if (!row) throw Error("Row not found:" + idText(fields[1]));
        Json item = std::move(*row);
        item["type"] = "mercenary";
        item["count"] = 1;
        // A mercenary shows its head icon even when the row has an icon of its own; without a head
        // icon it shows none.
        const Json head = columnOf(item, "icon_head");
        if (head.is_null())
            item.erase("icon");
        else
            item["icon"] = head;
        return item;
    }
    // The reward table is asked first, so an id found both here and by the general lookup counts
    // as a reward.
    if (auto row = TableMetaHelper::getRow("reward", fields[0])) {
        Json item = std::move(*row);
        item["count"] = numberJson(fields[1]);
        // Overwrites a type column of the row; parseReward() tells the reward rows from other
        // items by this mark.
        item["type"] = "reward";
        return item;
    }
    auto row = TableMetaHelper::getRowById(fields[0]);
    if (!row) throw Error("Row not found:" + idText(fields[0]));
    // No type is set on this path: the item keeps whatever its row says.
    Json item = std::move(*row);
    item["count"] = numberJson(fields[1]);
    setIcon(item, item);
    return item;
}

// Both bounds belong to the zone. The two texts are not owned and must outlive it, which the
// literals used here do.
struct Zone {
    const char* key;
    const char* kind;
    double low = 0;
    double high = 0;
    bool holds(double id) const { return low <= id && id <= high; }
};

Zone zone(const char* key, const char* kind) {
    // "100:199" gives low 100 and high 199, so 199 is inside and 200 is not. Any other count of
    // numbers is an error.
    const auto bounds = string2NumberList(GameConfig::shared().value(key), ":");
    if (bounds.size() != 2) throw Error(std::string("system_config: id zone ") + key + " is not low:high");
    return Zone{key, kind, bounds[0], bounds[1]};
}

// The zone bounds are read at the first call of each lookup and kept for the life of the process.
const std::vector<Zone>& typeZones() {
    static std::optional<std::vector<Zone>> zones;
    if (!zones) {
        // Lookups take the first zone that holds the id, so this order decides where zones
        // overlap. If a zone is malformed nothing is stored, and the next call reads them again.
        zones = std::vector<Zone>{
            zone("EQUIPMENT_ID_ZONE", "equip"),
            zone("TREASURE_ID_ZONE", "treasure"),
            zone("MERCENARY_ID_ZONE", "mercenary"),
            zone("ITEM_ID_ZONE", "nature"),
            zone("TREASURECHIP_ID_ZONE", "treasure_fragment"),
            zone("MERCENARYCHIP_ID_ZONE", "mercenary_fragment"),
            zone("EQUIPCHIP_ID_ZONE", "equip_fragment"),
        };
    }
    return *zones;
}

// talisman and steed stand apart from the kinds because they only refine an id already found to be
// a treasure.
struct IconZones {
    std::vector<Zone> kinds;  // in test order; the treasure zone is the second
    Zone talisman;
    Zone steed;
};

const IconZones& iconZones() {
    static std::optional<IconZones> zones;
    if (!zones) {
        // Finer than typeZones(): weapon, clothe, hat, necklace and stuff stand here in place of
        // the single equip kind. The order differs as well and again decides overlaps.
        zones = IconZones{
            {
                zone("MERCENARY_ID_ZONE", "mercenary"),
                zone("TREASURE_ID_ZONE", "treasure"),
                zone("ITEM_ID_ZONE", "nature"),
                zone("TREASURECHIP_ID_ZONE", "treasure_fragment"),
                zone("MERCENARYCHIP_ID_ZONE", "mercenary_fragment"),
                zone("EQUIPCHIP_ID_ZONE", "equip_fragment"),
                zone("WEAPON_ID_ZONE", "weapon"),
                zone("CLOTHE_ID_ZONE", "clothe"),
                zone("HAT_ID_ZONE", "hat"),
                zone("NECKLACE_ID_ZONE", "necklace"),
                zone("STUFF_ID_ZONE", "stuff"),
            },
            zone("TALISMAN_ID_ZONE", "talisman"),
            zone("STEED_ID_ZONE", "steed"),
        };
    }
    return *zones;
}

double hookNumber(const ModelHooks& hooks, const std::function<double()>& hook, const char* what) {
    // A model may leave hooks empty; needing one that is missing is an error that names the model.
    if (!hook) throw Error(hooks.className + " lends no " + what);
    return hook();
}

double bagSizeOf(const ModelHooks& hooks) {
    return hookNumber(hooks, hooks.bagSize, "bag size");
}

double rowNumber(const Json& row, const char* column, const std::string& table) {
    const auto number = TableMetaHelper::numberOf(columnOf(row, column));
    if (!number) throw Error("table " + table + ": row " + shown(columnOf(row, "id")) + " has no number " + column);
    return *number;
}

// Entries of other kinds are passed over. With kind 1, attack 10 and attack 5 of type 1 and attack
// 3 of type 2 give {"attack": 15}. A name without an entry of the kind is absent, not 0.
Json sumOfKind(const Json& entries, double kind) {
    std::map<std::string, double> sums;
    for (const auto& entry : entries) {
        if (!numberIs(columnOf(entry, "type"), kind)) continue;
        const Json name = columnOf(entry, "name");
        if (!name.is_string()) throw Error("attribute entry without a name: " + shown(entry));
        // A new name starts at 0, and a value that is no number adds 0.
        sums[name.get<std::string>()] += TableMetaHelper::numberOf(columnOf(entry, "value")).value_or(0);
    }
    Json result = Json::object();
    for (const auto& [name, sum] : sums) result[name] = numberJson(sum);
    return result;
}

}  // namespace

// Each character of separators cuts on its own. Empty pieces are kept except at the very end:
// "a##b#" cut at "#" gives "a", "" and "b", and an empty text gives no pieces.
std::vector<std::string> splitList(const std::string& text, std::string_view separators) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t stop = text.find_first_of(separators, start);
        if (stop == std::string::npos) {
            if (start < text.size()) pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, stop - start));
        start = stop + 1;
    }
    return pieces;
}

std::vector<double> string2NumberList(const Json& text, std::string_view separator) {
    const auto value = textOf(text, "number list");
    std::vector<double> numbers;
    if (!value) return numbers;
    auto pieces = splitList(*value, separator);
    // A blank last piece is forgiven, so "1:2: " reads as 1 and 2.
    if (!pieces.empty() && trimmed(pieces.back()).empty()) pieces.pop_back();
    for (const auto& piece : pieces) {
        const auto number = TableMetaHelper::numberOf(trimmed(piece));
        if (!number) throw Error("not a number: \"" + piece + "\" in \"" + *value + "\"");
        numbers.push_back(*number);
    }
    return numbers;
}

Json parseRewardItems(const Json& text) {
    const auto value = textOf(text, "reward string");
    // Null in, null out, so a caller can tell "no reward given" from an empty reward.
    if (!value) return Json();
    Json items = Json::array();
    for (const auto& entry : splitList(*value, "$|#")) {
        // An empty entry between two separators holds no reward.
        if (trimmed(entry).empty()) continue;
        const auto fields = string2NumberList(entry, ":");
        // A fourth field of 0 switches the entry off: "5:10:0:0" is skipped while "5:10:0" is
        // kept.
        if (fields.size() >= 4 && fields[3] == 0) continue;
        items.push_back(rewardItem(fields, entry));
    }
    return items;
}

Json parseReward(const Json& text) {
    Json items = parseRewardItems(text);
    if (items.is_null()) return items;
    Json reward = {{"items", Json::array()}};
    for (auto& item : items) {
        // Rows of the reward table become plain amounts under their own key and everything else is
        // listed. A reward row with key "gold" and count 100, alone, gives {"items": [], "gold":
        // 100}.
        if (columnOf(item, "type") != "reward") {
            reward["items"].push_back(std::move(item));
            continue;
        }
        const Json key = columnOf(item, "key");
        if (!key.is_string()) throw Error("table reward: row " + shown(columnOf(item, "id")) + " has no key");
        // Amounts are not added up: when a key comes twice, the later count replaces the earlier
        // one.
        reward[key.get<std::string>()] = item["count"];
    }
    return reward;
}

std::optional<Json> getRewardRow(const Json& value, const std::string& field) {
    return TableMetaHelper::getRowByField("reward", value, field);
}

ShowTypeInfo getShowTypeInfoOfReward(const Json& item) {
    const Json id = columnOf(item, "id");
    const std::string kind = getTypeByConfigId(id);
    // find() may come back empty, and such an item is shown as plain with type "none" and no
    // record.
    const ModelHooks* hooks = kind == "none" ? nullptr : ModelRegistry::find(kind);
    if (!hooks) {
        Json plain = item;
        plain["type"] = "none";
        return ShowTypeInfo{"none", std::move(plain), nullptr};
    }
    // The hooks come from the broad kind, the display from the icon kind, so a piece of equipment
    // can be shown as a weapon or a hat.
    const std::string display = getIconTypeByConfigId(id).kind;
    Json made = item;
    // The dot is part of one flat key; no nested object is made.
    made[display == "mercenary" ? "baseMercenary.id" : "baseOutfit.id"] = id;
    if (!hooks->makeShowRecord) throw Error(hooks->className + " lends no display record");
    RecordPtr record = hooks->makeShowRecord(made, display);
    // A hook may return no record, and the result then carries an empty one.
    if (record) record->set("type", display);
    return ShowTypeInfo{display, std::move(made), std::move(record)};
}

Json parseAttrStr(const Json& text) {
    const auto value = textOf(text, "attribute string");
    Json entries = Json::array();
    if (!value) return entries;
    for (const auto& piece : splitList(*value, "#")) {
        if (trimmed(piece).empty()) continue;
        const auto fields = string2NumberList(piece, ":");
        // Happens for a piece such as ":", which is not blank but holds no numbers.
        if (fields.empty()) throw Error("bad attribute entry: " + piece);
        const auto row = TableMetaHelper::getRow("attr", fields[0]);
        if (!row) throw Error("attr row not found: " + idText(fields[0]));
        Json entry = {{"name", columnOf(*row, "name")}, {"display_name", columnOf(*row, "display_name")}};
        // The field count decides the meaning. "7:50" is attribute 7, type 1, value 50; "7:2:10"
        // is type 2, value 10; "7:2:10:1" adds lock 1. A lone id, or more than four fields, gives
        // type 0 and value 0.
        if (fields.size() == 2) {
            entry["type"] = 1;
            entry["value"] = numberJson(fields[1]);
        } else if (fields.size() == 3 || fields.size() == 4) {
            entry["type"] = numberJson(fields[1]);
            entry["value"] = numberJson(fields[2]);
            if (fields.size() == 4) entry["lock"] = numberJson(fields[3]);
        } else {
            entry["type"] = 0;
            entry["value"] = 0;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

Json parseAttrStrList(const Json& texts) {
    Json entries = Json::array();
    if (texts.is_null()) return entries;
    if (!texts.is_array()) throw Error("attribute string list is not a list: " + shown(texts));
    for (const auto& text : texts) {
        // The entries of all texts form one flat list in their order; equal attributes are not
        // merged.
        for (auto& entry : parseAttrStr(text)) entries.push_back(std::move(entry));
    }
    return entries;
}

Json parseAttrStrWithHF(const Json& text) {
    Json entries = parseAttrStr(text);
    // The raw value is replaced by what numberFmt returns for the entry.
    for (auto& entry : entries) entry["value"] = numberFmt(entry, "%");
    return entries;
}

Json getAttrsUpInfo(const Json& entries) {
    // Type 1 includes the short "id:value" entries, to which parseAttrStr() gives that type.
    return sumOfKind(entries, 1);
}

Json getAttrsMultInfo(const Json& entries) {
    // Entries of type 0 appear neither here nor in getAttrsUpInfo().
    return sumOfKind(entries, 2);
}

void calcAttrAdd(Json& entries, const Json& text) {
    const Json adds = parseAttrStr(text);
    // Check every entry first so that a refused string changes nothing.
    for (const auto& add : adds) {
        // The short form is refused too, since it parses as type 1: "7:50" throws and "7:2:50"
        // passes.
        if (!numberIs(add["type"], 2)) throw Error("only type == 2:" + textOf(text, "attribute string").value_or(""));
    }
    for (const auto& add : adds) {
        for (auto& entry : entries) {
            // Only the first entry with the same name and type 2 takes the addition: 10 plus 5
            // becomes 15. An addition that finds no such entry is left out, and no new entry is
            // made.
            if (columnOf(entry, "name") != add["name"] || !numberIs(columnOf(entry, "type"), 2)) continue;
            const double sum =
                TableMetaHelper::numberOf(columnOf(entry, "value")).value_or(0) + add["value"].get<double>();
            entry["value"] = numberJson(sum);
            break;
        }
    }
}

Json getAttrName(const std::string& name) {
    // Built once, at the first call.
    static const std::map<std::string, Json> names = [] {
        std::map<std::string, Json> built;
        // The first row of a name, in table order, gives its display name.
        for (const Json* row : TableMetaHelper::orderedRows("attr")) {
            const Json stat = columnOf(*row, "name");
            if (stat.is_string()) built.emplace(stat.get<std::string>(), columnOf(*row, "display_name"));
        }
        return built;
    }();
    const auto it = names.find(name);
    // An unknown name gives null, the same as a row without a display name.
    return it == names.end() ? Json() : it->second;
}

std::string getTypeByConfigId(const Json& configId) {
    // Fetched before the id is looked at, so a malformed zone setting throws even for an id that
    // is no number.
    const auto& zones = typeZones();
    const auto id = TableMetaHelper::numberOf(configId);
    if (!id) return "none";
    for (const auto& zone : zones) {
        if (zone.holds(*id)) return zone.kind;
    }
    return "none";
}

IconType getIconTypeByConfigId(const Json& configId) {
    const auto& zones = iconZones();
    const auto id = TableMetaHelper::numberOf(configId);
    if (!id) return IconType{"none", std::nullopt};
    for (const auto& zone : zones.kinds) {
        if (!zone.holds(*id)) continue;
        IconType type{zone.kind, std::nullopt};
        if (type.kind == "treasure") {
            // talisman is tried before steed. A treasure in neither zone keeps an empty sub.
            if (zones.talisman.holds(*id))
                type.sub = "talisman";
            else if (zones.steed.holds(*id))
                type.sub = "steed";
        }
        return type;
    }
    return IconType{"none", std::nullopt};
}

const ModelHooks* getModelsByConfigId(const Json& configId) {
    const std::string kind = getTypeByConfigId(configId);
    // Null means only that the id lies in no zone. For a known kind get() is used and not find(),
    // so no empty pointer comes from there.
    return kind == "none" ? nullptr : &ModelRegistry::get(kind);
}

std::pair<bool, std::string> bagIsFull() {
    static const std::pair<const char*, const char*> bags[] = {
        {"equip", "装备背包已满！"},
        {"mercenary", "守护背包已满！"},
        {"treasure", "宝物背包已满！"},
    };
    // The first full bag in this order is reported and the rest are not asked. A bag is full when
    // its count equals its size, as with 50 of 50.
    for (const auto& [kind, message] : bags) {
        const ModelHooks& hooks = ModelRegistry::get(kind);
        if (!hooks.count) throw Error(hooks.className + " lends no record count");
        if (static_cast<double>(hooks.count()) >= bagSizeOf(hooks)) return {true, message};
    }
    return {false, ""};
}

Json getExpandInfoByBagType(const std::string& bagKind) {
    static const std::map<std::string, std::pair<int, const char*>> bags = {
        {"equip", {1, "equip"}},
        {"treasure", {2, "treasure"}},
        {"nature", {3, "nature"}},
        {"guard", {7, "mercenary"}},
    };
    const auto bag = bags.find(bagKind);
    if (bag == bags.end()) throw Error("unknown bag kind: " + bagKind);
    const auto [bagType, kind] = bag->second;
    const ModelHooks& hooks = ModelRegistry::get(kind);
    const auto row = TableMetaHelper::getRow("bag_type", bagType);
    if (!row) throw Error("table bag_type: row not found: " + std::to_string(bagType));
    const double size = bagSizeOf(hooks);
    // Reaching the maximum is an answer and not an exception, so a caller must look for "err"
    // before it reads "money".
    if (size >= rowNumber(*row, "maxNum", "bag_type")) return Json{{"err", "背包容量已达最大。"}};
    const double initSize = rowNumber(*row, "initSize", "bag_type");
    const double lossMoney = rowNumber(*row, "lossMoney", "bag_type");
    const double addMoney = rowNumber(*row, "addMoney", "bag_type");
    // The price covers five places, each dearer by addMoney for every five places above initSize.
    // With initSize 50, size 60, lossMoney 10 and addMoney 2 it is (10 + 10 / 5 * 2) * 5 = 70.
    const double money = (lossMoney + (size - initSize) / 5 * addMoney) * 5;
    return Json{{"money", numberJson(money)}, {"bag_type", bagType}};
}

Json getNatureSourceById(const Json& configId) {
    const Json source = TableMetaHelper::getSourceByConfigId(configId);
    const auto text = textOf(source, "item source");
    // No source text gives null, while a text whose entries all lead nowhere gives an empty list.
    if (!text || trimmed(*text).empty()) return Json();
    Json sources = Json::array();
    for (const auto& piece : splitList(*text, "#")) {
        if (trimmed(piece).empty()) continue;
        const auto fields = string2NumberList(piece, ":");
        // An entry is exactly chapter and level sequence, so "3:7" means level 7 of chapter 3.
        if (fields.size() != 2) throw Error("bad item source entry: " + piece);
        const auto chapter = TableMetaHelper::getRow("level_chapter", fields[0]);
        const Json* level = nullptr;
        // A level is found by two columns together, so the rows are searched in table order and
        // the first match is taken.
        for (const Json* row : TableMetaHelper::orderedRows("level")) {
            if (numberIs(columnOf(*row, "instance"), fields[0]) && numberIs(columnOf(*row, "sequence"), fields[1])) {
                level = row;
                break;
            }
        }
        // A source naming a chapter or level the tables lack leads nowhere: it is left out.
        if (!chapter || !level) continue;
        sources.push_back(Json{{"chapter_id", numberJson(fields[0])},
                               {"chapter_name", columnOf(*chapter, "name")},
                               {"level_sequence", numberJson(fields[1])},
                               {"level_name", columnOf(*level, "name")}});
    }
    return sources;
}

double getStrongUpConsume(double level, double quality, const std::string& column) {
    const auto row = TableMetaHelper::getRow("strong", level, "lv");
    // A missing level is an error in the table, unlike a quality without a cost, which is answered
    // below.
    if (!row) throw Error("table strong: no row for lv " + idText(level));
    const auto list = textOf(columnOf(*row, column.c_str()), "enhance cost list");
    if (list) {
        for (const auto& piece : splitList(*list, "#")) {
            if (trimmed(piece).empty()) continue;
            const auto fields = string2NumberList(piece, ":");
            // In "1:100#2:250" quality 2 costs 250. The first matching piece is taken, and pieces
            // with fewer than two fields are passed over.
            if (fields.size() >= 2 && fields[0] == quality) return fields[1];
        }
    }
    // No cost listed for this quality, or no list at all: infinity exceeds any finite amount a
    // caller compares it with.
    return std::numeric_limits<double>::infinity();
}

int getBitOfNumber(std::int64_t number, int bit) {
    // Bits count from 0 at the lowest: for 6, bit 0 is 0 and bit 1 is 1. A negative position has
    // no bit and reads as 0.
    if (bit < 0) return 0;
    // Past the top bit every bit is the sign, as for a floor division by 2^bit.
    if (bit >= 63) return number < 0 ? 1 : 0;
    return static_cast<int>((number >> bit) & 1);
}

}  // namespace qz::common
