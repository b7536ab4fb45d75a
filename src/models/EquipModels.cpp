/*
 * Holds the equipment bag, in which each item merges its `equip` row with its own strengthening
 * and washing values. `setStrongNum` is the centre: it rebuilds the shown stats from the row, the
 * saved washing records and the level, and the load, strengthening, saved washing and rebirth all
 * pass through it. Requests change an item only after a successful reply, then recalculate the
 * card wearing it and trigger an event. An item's `position` is a member slot, or 0 when it is
 * free, and the wearer is found from that through `EmbattleModels`.
 */
#include "models/EquipModels.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

#include "data/Common.h"
#include "data/ModelRegistry.h"
#include "data/TableMetaHelper.h"
#include "lib/IdKey.h"
#include "lib/Log.h"
#include "lib/Music.h"
#include "lib/StoreRegistry.h"
#include "models/AttrCache.h"
#include "models/EmbattleModels.h"
#include "models/GuardModels.h"
#include "models/GuardTables.h"
#include "models/ModelReply.h"

namespace qz {

namespace {

constexpr const char* kClassName = "EquipModels";
constexpr const char* kTag = "EQUIP";
const char* const kShown[] = {"hp", "atk", "def", "mdef", "sp", "hurt", "avoid"};

double num(const Record& record, const char* name) {
    return ModelReply::numberIn(record, name);
}

// Throws for an unknown config id, so callers can use the reference without a test.
const Json& equipRow(const Json& configId) {
    const Json* row = GuardTables::row("equip", configId);
    if (!row) throw Error("equip row not found: " + idKey(configId).value_or(configId.dump()));
    return *row;
}

// The display function is supplied from outside through the `GuardModels` hooks; while it is
// unset, the text is reported as not available and the caller carries on.
void fade(const std::string& text) {
    const auto& hook = GuardModels::hooks().showFadeOutText;
    if (!hook) {
        ModelReply::notAvailable("showFadeOutText");
        return;
    }
    hook(text, 30, "0,255,0");
}

}  // namespace

std::vector<std::string> EquipModels::attributeNames() {
    std::vector<std::string> names = TableMetaHelper::getKeys("equip");
    for (const char* name : {"id",
                             "baseOutfit.id",
                             "bound",
                             "strongNum",
                             "lapNum",
                             "position",
                             "hurt",
                             "avoid",
                             "attackRecord",
                             "defenseRecord",
                             "hpRecord",
                             "speedRecord",
                             "magicDefenseRecord",
                             "hurtRecord",
                             "avoidHurtRecord",
                             "attackNext",
                             "defenseNext",
                             "hpNext",
                             "speedNext",
                             "magicDefenseNext",
                             "hurtNext",
                             "avoidHurtNext",
                             "strongCoinSum"})
        names.emplace_back(name);
    // The table may already have columns with some of these names, so duplicates are dropped.
    return ModelReply::unique(std::move(names));
}

StoreRef<EquipModels> EquipModels::setup() {
    return setupBag(kClassName, attributeNames(), "equip");
}

// Worn items first, then higher `grow`, then lower id. The id settles ties, so items equal in the
// first two keep a fixed order.
bool EquipModels::comparator(const EquipModels& a, const EquipModels& b) {
    const bool wa = num(a, "position") > 0, wb = num(b, "position") > 0;
    if (wa != wb) return wa;
    const double ga = num(a, "grow"), gb = num(b, "grow");
    if (ga != gb) return ga > gb;
    return num(a, "id") < num(b, "id");
}

Json EquipModels::buildFields(const Json& fields) {
    Json item = equipRow(fields.value("baseOutfit.id", Json()));
    // The row's id is the config id; left in, it could pass for the id of the item itself.
    item.erase("id");
    for (const auto& [name, value] : fields.items())
        if (name != "hp") item[name] = value;
    // Set after the merge, so values given for these two are dropped. `setStrongNum` later fills
    // them from the washing records.
    item["hurt"] = 0;
    item["avoid"] = 0;
    for (const char* name : {"sp", "strongNum", "strongCoinSum"})
        if (!item.contains(name) || item[name].is_null()) item[name] = 0;
    // Arithmetic on the washing fields needs numbers, so both the saved and the pending one start
    // at 0 when missing or null.
    for (const auto& wash : kWash)
        for (int i = 1; i <= 2; ++i)
            if (!item.contains(wash[i]) || item[wash[i]].is_null()) item[wash[i]] = 0;
    return item;
}

void EquipModels::ctor(const Json& fields) {
    if (fields.is_object()) {
        construct(buildFields(fields));  // built here: moved in, not copied
    } else {
        Record::ctor(fields);
    }
}

void EquipModels::load() {
    loadBag(
        kTag, 1, "equip",
        [](const List&) {
            // Each call saves without sorting, and one sort follows for the whole bag.
            for (const auto& item : all()) item->setStrongNum(num(*item, "strongNum"));
            sort();
        },
        true);
}

bool EquipModels::isFull() {
    return static_cast<double>(count()) >= bagSize();
}

EquipModels::List EquipModels::getCanWashEquips() {
    return select([](const EquipModels& e) { return e.canWash(); });
}

EquipModels::List EquipModels::getRefinings() {
    return select([](const EquipModels& e) { return num(e, "quality") >= 3 && num(e, "position") == 0; });
}

// Only free items of quality 5 or more that have been strengthened at least once.
EquipModels::List EquipModels::getReborns() {
    return select([](const EquipModels& e) {
        return num(e, "quality") >= 5 && num(e, "position") == 0 && num(e, "strongNum") > 0;
    });
}

EquipModels::List EquipModels::getFreeEquips() {
    return select([](const EquipModels& e) { return num(e, "position") == 0; });
}

EquipModels::List EquipModels::getEquipsByPosition(const Json& slot) {
    const double at = ModelReply::numberOr(slot);
    // Position 0 means free, so without this all free items would look like one set worn together.
    if (at == 0) return {};
    return select([at](const EquipModels& e) { return num(e, "position") == at; });
}

EquipModels::Ptr EquipModels::getEquipByConfigIdAndPosition(const Json& configId, const Json& slot) {
    for (auto& item : getEquipsByPosition(slot))
        if (idKey(item->field("baseOutfit.id")) == idKey(configId)) return item;
    return nullptr;
}

// Maps the suit id as text to its `equip` rows, and skips rows without a numeric suit. It is built
// on the first call and kept, so the table must be loaded by then and later changes to it are not
// seen.
const Json& EquipModels::getAllSuitsConfig() {
    static const Json suits = [] {
        Json built = Json::object();
        for (const Json* row : TableMetaHelper::orderedRows("equip")) {
            const auto suit = row->find("suit");
            if (suit == row->end() || !suit->is_number()) continue;
            built[*idKey(*suit)].push_back(*row);
        }
        return built;
    }();
    return suits;
}

// The reverse of `getAllSuitsConfig`, from config id to suit, also built once. Nothing comes back
// for an id without a key or an item outside any suit.
std::optional<std::string> EquipModels::suitOf(const Json& configId) {
    static const std::map<std::string, std::string> bySuit = [] {
        std::map<std::string, std::string> built;
        for (const auto& [suit, rows] : getAllSuitsConfig().items())
            for (const Json& row : rows) built[*idKey(row["id"])] = suit;
        return built;
    }();
    const auto key = idKey(configId);
    if (!key) return std::nullopt;
    const auto found = bySuit.find(*key);
    if (found == bySuit.end()) return std::nullopt;
    return found->second;
}

void EquipModels::sell(const std::vector<Json>& ids) {
    sellBag(kTag, 1, ids);
}

bool EquipModels::canWash() const {
    return num(*this, "quality") > 3;
}

// Starts again from the table row each time instead of adjusting the present stats, so repeated
// calls do not add up. With a row hp of 100, an `hpRecord` of 20 and a gain of 5 per level, level
// 3 gives 100 + 20 + 15 = 135, however often it runs.
void EquipModels::setStrongNum(double level) {
    const Json& row = equipRow(field("baseOutfit.id"));
    for (const auto& [name, value] : row.items())
        if (name != "id") set(name, value);
    set("hp", ModelReply::numberOr(row.value("hp", Json())) + num(*this, "hpRecord"));
    set("atk", ModelReply::numberOr(row.value("atk", Json())) + num(*this, "attackRecord"));
    set("def", ModelReply::numberOr(row.value("def", Json())) + num(*this, "defenseRecord"));
    set("mdef", ModelReply::numberOr(row.value("mdef", Json())) + num(*this, "magicDefenseRecord"));
    set("hurt", num(*this, "hurtRecord"));
    set("avoid", num(*this, "avoidHurtRecord"));
    set("sp", ModelReply::numberOr(row.value("sp", Json())));
    set("strongNum", ModelReply::numberJson(level));
    // Needs the reset stats and the new `strongNum` from the lines above, since it adds to the
    // first and multiplies by the second.
    makeStrongsUp();
    save({{"sort", false}});
}

// Adds onto the present values, so a second call without the reset in `setStrongNum` would count
// the gain twice.
void EquipModels::makeStrongsUp() {
    const Json& gain = AttrCache::up(field("strong_attr"));
    const double times = num(*this, "strongNum");
    for (const auto& [name, value] : gain.items())
        set(name, ModelReply::numberOr(field(name)) + ModelReply::numberOr(value) * times);
}

// Lists stats in the fixed order of `kShown` and leaves out those that are zero or negative.
Json EquipModels::getAttrs() const {
    Json list = Json::array();
    for (const char* name : kShown) {
        const double value = num(*this, name);
        if (value > 0) list.push_back({{"name", name}, {"value", ModelReply::numberJson(value)}});
    }
    return list;
}

Json EquipModels::getAttrsInfo() const {
    Json info = Json::object();
    for (const Json& entry : getAttrs()) info[entry["name"].get<std::string>()] = entry["value"];
    return info;
}

std::string EquipModels::getAttrStr() const {
    std::string text;
    for (const Json& entry : getAttrs()) {
        const Json name = common::getAttrName(entry["name"].get<std::string>());
        if (!text.empty()) text += "  ";
        // Falls back to the raw stat name when there is no display name. Fractions are cut off and
        // not rounded, so 12.9 shows as +12.
        text += (name.is_string() ? name.get<std::string>() : entry["name"].get<std::string>()) + "+" +
                std::to_string(static_cast<long long>(std::trunc(entry["value"].get<double>())));
    }
    return text;
}

// The gain per level is the same at every level, so the next level's gain is the `strong_attr`
// entry list itself.
Json EquipModels::getNextStrongUpAttrs() const {
    return AttrCache::entries(field("strong_attr"));
}

Json EquipModels::getNextStrongUpInfo() const {
    return AttrCache::up(field("strong_attr"));
}

// Looks up the row of the present level, then the column for the item type, then the part for its
// quality. With "1:10#2:20#3:30" and quality 3, `at` is 2, the part is "2:20" and the cost 20.
// Quality 1 gives `at` 0 and costs nothing.
double EquipModels::getNextStrongNeedCoin() const {
    const auto row = TableMetaHelper::getRow("strong", field("strongNum"), "lv");
    if (!row) return 0;
    // Indexed by type; the two nulls fill the unused types 0 and 1, and the range test below keeps
    // them from being read.
    static const char* const kColumns[] = {nullptr, nullptr, "clothes", "hat", "necklace", "weapon"};
    const int type = static_cast<int>(num(*this, "type"));
    if (type < 2 || type > 5) return 0;
    const Json& column = row->value(kColumns[type], Json());
    if (!column.is_string()) return 0;
    const auto entries = common::splitList(column.get<std::string>(), "#");
    const auto at = static_cast<long long>(num(*this, "quality")) - 1;
    // The entry at position quality - 1; no entry costs nothing, as past the table.
    if (at < 1 || at > static_cast<long long>(entries.size())) return 0;
    const auto parts = common::string2NumberList(Json(entries[static_cast<std::size_t>(at - 1)]), ":");
    return parts.size() >= 2 ? parts[1] : 0;
}

Json EquipModels::getBelongSuitInfo() const {
    const auto suit = suitOf(field("baseOutfit.id"));
    if (!suit) return Json();
    // Counts suit pieces worn in this item's slot, itself included. A free item gets an empty list
    // from position 0, so its count is 0 and no bonus is active.
    int count = 0;
    for (const auto& item : getEquipsByPosition(field("position")))
        if (suitOf(item->field("baseOutfit.id")) == suit) ++count;
    const Json* row = GuardTables::row("suit", Json(*suit));
    static const char* const kColumns[] = {"two_info", "three_info", "four_info"};
    Json needs = Json::array();
    // The bonuses for 2, 3 and 4 pieces: a count of 3 makes the first two active and the third
    // not. If the suit has no row, the entries remain with empty info.
    for (int k = 2; k <= 4; ++k)
        needs.push_back({{"active", k <= count},
                         {"info", row ? AttrCache::entries(row->value(kColumns[k - 2], Json())) : Json::array()}});
    return {{"id", ModelReply::numberJson(std::stod(*suit))}, {"equips", getAllSuitsConfig()[*suit]}, {"needs", needs}};
}

// Null for a free item, and also while the team store does not exist yet.
RecordPtr EquipModels::getGuard() const {
    if (num(*this, "position") == 0 || !EmbattleModels::store()) return nullptr;
    return EmbattleModels::getGuardByIndex(field("position"));
}

void EquipModels::reCalcWearer() const {
    if (const auto guard = getGuard()) std::static_pointer_cast<GuardModels>(guard)->reCalc();
}

// Strengthens the item on the server, which answers with the resulting level and the coins spent
// in total, not with differences.
void EquipModels::strong(int kind) {
    const Ptr self = std::static_pointer_cast<EquipModels>(this->self());
    static const std::string service = "OUTFIT.strong";
    ModelReply::send(kTag, service, {{"outfitId", id()}, {"type", kind}}, [self](const Json& error, const Json& reply) {
        if (ModelReply::failed(error)) return;
        const double level = ModelReply::number(reply, service, "strongNum");
        const double coin = ModelReply::number(reply, service, "strongCoinSum");
        Music::play("strong");
        // Must be taken before `setStrongNum` overwrites the old level. From 3 to 5 gives 2 and
        // the second message; no gain shows no message.
        const double gained = level - num(*self, "strongNum");
        self->set("strongCoinSum", ModelReply::numberJson(coin));
        self->setStrongNum(level);
        if (gained == 1) {
            fade("强化成功，等级提升<color value=\"255,0,0\">1</color>级!");
        } else if (gained > 1) {
            fade("强化暴击，等级提升<color value=\"255,0,0\">" + numberText(gained) + "</color>级!");
        }
        self->save();
        self->reCalcWearer();
        self->trigger("strong");
    });
}

void EquipModels::polish(int kind, int count) {
    const Ptr self = std::static_pointer_cast<EquipModels>(this->self());
    static const std::string service = "OUTFIT.polish";
    ModelReply::send(kTag, service, {{"outfitId", id()}, {"type", kind}, {"count", count}},
                     [self](const Json& error, const Json& reply) {
                         if (ModelReply::failed(error)) return;
                         // All six numbers are read before one is set, so a reply that fails on a
                         // later field leaves the item unchanged.
                         Json pending = Json::object();
                         for (const char* name :
                              {"attackNext", "defenseNext", "hpNext", "magicDefenseNext", "hurtNext", "avoidHurtNext"})
                             pending[name] = ModelReply::numberJson(ModelReply::number(reply, service, name));
                         // These are pending results only. `setStrongNum` does not read them, so
                         // the shown stats stay as they are until `savePolishRecord`.
                         for (const auto& [name, value] : pending.items()) self->set(name, value);
                         self->save();
                         self->reCalcWearer();
                         self->trigger("polish");
                     });
}

void EquipModels::savePolishRecord() {
    const Ptr self = std::static_pointer_cast<EquipModels>(this->self());
    ModelReply::send(kTag, "OUTFIT.savePolishRecord", {{"outfitId", id()}}, [self](const Json& error, const Json&) {
        if (ModelReply::failed(error)) return;
        for (const auto& wash : kWash) {
            if (std::string(wash[0]) == "sp") continue;  // speed is never washed
            // An `hpRecord` of 20 with an `hpNext` of 5 becomes 25 and 0. Clearing the pending
            // value keeps a second save from adding it again.
            self->set(wash[1], ModelReply::numberJson(num(*self, wash[1]) + num(*self, wash[2])));
            self->set(wash[2], 0);
        }
        // The records have changed but the shown stats have not; setting the same level again
        // brings them in.
        self->setStrongNum(num(*self, "strongNum"));
        self->reCalcWearer();
        self->trigger("save_polish");
    });
}

// Changes the local record only and sends no request.
void EquipModels::reborn() {
    for (const auto& wash : kWash) {
        set(wash[1], 0);
        set(wash[2], 0);
    }
    set("strongCoinSum", 0);
    // Comes last because it reads the washing records; with those and the level at 0, the stats
    // fall back to the table row. It also saves the item.
    setStrongNum(0);
}

}  // namespace qz
