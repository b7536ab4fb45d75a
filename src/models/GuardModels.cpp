/*
 * Computes the stats of guard cards and carries their level, realm and team requests. A card
 * starts as given fields laid over its mercenary row; the pipeline then lays the row's values
 * again and adds growth, equipment, talents, suits, pet and treasures before the multipliers scale
 * the sums. These steps work on a plain Json copy, which writeBack stores in the record or preview
 * turns into a separate one. Worn items, team, role and destiny are read from their own stores at
 * that moment, so a change there reaches a card only when it is recalculated.
 */
#include "models/GuardModels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <unordered_map>
#include <utility>

#include "data/Common.h"
#include "data/GameConfig.h"
#include "data/ModelRegistry.h"
#include "data/TableMetaHelper.h"
#include "lib/IdKey.h"
#include "lib/Log.h"
#include "lib/Music.h"
#include "lib/StoreRegistry.h"
#include "models/AttrCache.h"
#include "models/DestinyModels.h"
#include "models/EmbattleModels.h"
#include "models/EquipModels.h"
#include "models/GuardTables.h"
#include "models/ModelReply.h"
#include "models/RoleModels.h"

namespace qz {

namespace {

constexpr const char* kClassName = "GuardModels";
constexpr const char* kTag = "GUARD";
const char* const kStats[] = {"atk", "def", "hp", "mdef", "sp"};

double num(const Json& record, const char* name) {
    return ModelReply::numberAt(record, name);
}

const Json& col(const Json& record, const char* name) {
    return ModelReply::at(record, name);
}

// Ids match by their key text, so a number and a text can be compared. A value that has no key
// matches nothing, not even another such value.
bool same(const Json& a, const Json& b) {
    const auto x = idKey(a);
    return x && x == idKey(b);
}

// A column with a single id may be held as a number, so numbers are accepted too. Empty pieces are
// dropped: 101##102 gives 101 and 102.
std::vector<std::string> ids(const Json& text, const char* separators) {
    if (!text.is_string() && !text.is_number()) return {};
    const std::string value = text.is_string() ? text.get<std::string>() : idKey(text).value_or("");
    std::vector<std::string> out;
    for (auto& piece : common::splitList(value, separators))
        if (!piece.empty()) out.push_back(piece);
    return out;
}

// Throws where other lookups give null, because a card's base values cannot be laid without its
// row.
const Json& mercenaryRow(const Json& configId) {
    const Json* row = GuardTables::row("mercenary", configId);
    if (!row) throw Error("mercenary row not found: " + idKey(configId).value_or(configId.dump()));
    return *row;
}

// The items of the card's slot count only while it is a member.
double memberSlot(const Json& card) {
    return num(card, "status") == 1 ? num(card, "indexItem") : 0;
}

// A card outside the team gets an empty list even if it still carries an indexItem, and so does
// any card before the equipment store is set up. The stat steps then simply add nothing.
std::vector<RecordPtr> equipsOf(const Json& card) {
    const double slot = memberSlot(card);
    if (slot == 0 || !EquipModels::store()) return {};
    std::vector<RecordPtr> out;
    for (auto& item : EquipModels::getEquipsByPosition(slot)) out.push_back(item);
    return out;
}

// The treasure store is reached through the registry, and each missing link gives an empty list.
// treasureStore, used for binding, throws in the same case.
std::vector<RecordPtr> treasuresOf(const Json& card) {
    const double slot = memberSlot(card);
    if (slot == 0) return {};
    const ModelHooks* kind = ModelRegistry::find("treasure");
    if (!kind || !kind->store) return {};
    const auto store = kind->store();
    if (!store) return {};
    return store->select(
        [slot](const Record& item, std::size_t) { return ModelReply::numberOr(item.field("position")) == slot; });
}

// The callers here ask for kind 1 to add to the stats, 2 for multipliers and 0 for the strength
// comparison. Without the hook an empty object lets the rest of the pipeline go on.
Json treasureUpInfo(const Record& treasure, int kind) {
    const auto& hook = GuardModels::hooks().treasureUpInfo;
    if (!hook) {
        ModelReply::notAvailable("the treasures' getUpInfo");
        return Json::object();
    }
    return hook(treasure, kind);
}

// The talent rows a card's "talent" text names, in its order; the text is parsed once (the
// tables never change while the client runs).
const std::vector<const Json*>& talentRows(const Json& text) {
    static const std::vector<const Json*> none;
    if (!text.is_string() && !text.is_number()) return none;
    // The returned reference stays valid while the map grows, because unordered_map does not move
    // its elements when it rehashes. The vectors hold pointers into the table rows, so those rows
    // must stay in place.
    static std::unordered_map<std::string, std::vector<const Json*>> byText;
    std::string value = text.is_string() ? text.get<std::string>() : idKey(text).value_or("");
    const auto found = byText.find(value);
    if (found != byText.end()) return found->second;
    std::vector<const Json*> rows;
    // Ids without a row are left out, and an empty result is remembered like any other.
    for (const auto& id : ids(Json(value), "#"))
        if (const Json* row = GuardTables::row("mercenary_talent", Json(id))) rows.push_back(row);
    return byText.emplace(std::move(value), std::move(rows)).first->second;
}

std::vector<const Json*> activeTalents(const Json& card) {
    std::vector<const Json*> out;
    const double realm = num(card, "realm");
    // At realm 2 the talents needing 0, 1 or 2 count and one needing 3 does not.
    for (const Json* row : talentRows(col(card, "talent")))
        if (num(*row, "talent_needs") <= realm) out.push_back(row);
    return out;
}

// A need is written kind:id. 1:501 asks for guard 501 anywhere in the team, 2:501 for that
// equipment and 3:501 for that treasure in this card's own slot. Another kind, or a text without
// an id, is not met.
bool needMet(const Json& card, const std::string& need) {
    const auto parts = common::splitList(need, ":");
    if (parts.size() < 2) return false;
    const Json configId = Json(parts[1]);
    if (parts[0] == "1") return EmbattleModels::store() && EmbattleModels::getGuardByConfigId(configId) != nullptr;
    if (parts[0] == "2") {
        for (const auto& item : equipsOf(card))
            if (same(item->field("baseOutfit.id"), configId)) return true;
        return false;
    }
    if (parts[0] == "3") {
        for (const auto& item : treasuresOf(card))
            if (same(item->field("baseOutfit.id"), configId)) return true;
    }
    return false;
}

bool relationActive(const Json& card, const Json& row) {
    if (num(card, "status") == 0) return false;
    const auto needs = ids(col(row, "needs"), "#");
    // all_of over an empty list is true, so without this test a relation that lists no needs would
    // be active.
    if (needs.empty()) return false;
    return std::all_of(needs.begin(), needs.end(), [&](const std::string& need) { return needMet(card, need); });
}

std::vector<const Json*> activeRelations(const Json& card) {
    std::vector<const Json*> out;
    if (num(card, "status") == 0) return out;  // no relation of a card outside the team is active
    for (const auto& id : ids(col(card, "basis_fetters"), "#")) {
        const Json* row = GuardTables::row("mercenary_relation", Json(id));
        if (row && relationActive(card, *row)) out.push_back(row);
    }
    return out;
}

// Gives the growth for one level at the card's config id and realm. Callers must test for null,
// which stands for a missing evolve row.
const Json& growthOf(const Json& card) {
    static const Json none;
    const Json* row = GuardTables::evolve(col(card, "baseMercenary.id"), col(card, "realm"));
    if (!row) return none;
    return AttrCache::up(col(*row, "basis_info"));
}

void applyGrowth(Json& card, const Json& growth) {
    // Level 1 is the row itself, so growth counts from there: 12 atk a level at level 10 adds 12 *
    // 9 = 108.
    const double steps = num(card, "level") - 1;
    for (const auto& [name, value] : growth.items())
        card[name] = num(card, name.c_str()) + ModelReply::numberOr(value) * steps;
}

bool isLeader(const Json& card) {
    return num(card, "isLeader") == 1;
}

// The leader's aptitude row at a destiny level: the same-name row of the destiny's grow, chosen
// before the row is copied so that one rebuild gives what two give.
void switchLeaderRow(Json& card, double destinyLv) {
    const auto destiny = DestinyModels::find(destinyLv);
    const Json& current = mercenaryRow(col(card, "baseMercenary.id"));
    const auto target = GuardTables::byNameAndGrow(col(current, "name"), destiny->field("grow"));
    if (!target) {
        // Recalculation runs often, so each pair of config id and grow is logged once.
        static std::set<std::string> told;
        const std::string what =
            idKey(col(card, "baseMercenary.id")).value_or("?") + " grow " + idKey(destiny->field("grow")).value_or("?");
        if (told.insert(what).second) printLog(kTag, "no mercenary row of the same name for %s: id kept", what);
        return;
    }
    // Only the id changes here. In base the new row's values are copied right afterwards;
    // setDestinyLv does not copy them.
    card["baseMercenary.id"] = ModelReply::numberJson(*target);
}

// Adds the destiny's bonuses, then replaces grow and quality, which would otherwise still be those
// of the mercenary row.
void addDestiny(Json& card, double destinyLv) {
    AttrCache::add(card, DestinyModels::GetAllEffectionsById(destinyLv));
    const auto destiny = DestinyModels::find(destinyLv);
    card["grow"] = destiny->field("grow");
    card["quality"] = destiny->field("quality");
}

void base(Json& card) {
    const double destinyLv = GuardModels::roleDestinyLv();
    // The switch comes before the row is read, so the values copied below are those of the
    // leader's new row. A destiny level of 0 leaves the row alone.
    if (isLeader(card) && destinyLv != 0) switchLeaderRow(card, destinyLv);
    for (const auto& [name, value] : mercenaryRow(col(card, "baseMercenary.id")).items()) {
        // The row's id is a config id and must not replace the card's own id. The name is left
        // too, since a leader may carry one that is not in the table.
        if (name == "name" || name == "id") continue;
        // A card built on this row already holds most of its values: the same scalar is not copied.
        const auto held = card.find(name);
        // The types are compared as well because an integer 1 and a real 1.0 are equal in this
        // Json; without that the card could keep a different number type from the row's.
        if (held != card.end() && value.is_primitive() && held->type() == value.type() && *held == value) continue;
        card[name] = value;
    }
}

// Both skills depend on config id and realm together, so this runs after base, which may switch
// the id. Without an evolve row the card keeps the skills it has.
void skills(Json& card) {
    const Json* row = GuardTables::evolve(col(card, "baseMercenary.id"), col(card, "realm"));
    if (!row) return;
    card["c_skill"] = col(*row, "c_skill");
    card["h_skill"] = col(*row, "h_skill");
}

// The leader's destiny bonuses and the level growth are both plain additions onto the base values,
// so the steps after this one start from their sum.
void levels(Json& card) {
    const double destinyLv = GuardModels::roleDestinyLv();
    if (isLeader(card) && destinyLv != 0) addDestiny(card, destinyLv);
    const Json& growth = growthOf(card);
    if (!growth.is_null()) applyGrowth(card, growth);
}

const char* const kEquipStats[] = {"hp", "atk", "def", "mdef", "sp", "hurt", "avoid"};
constexpr std::size_t kEquipStatCount = std::size(kEquipStats);

// Position i of the result belongs to kEquipStats[i]; equips and getEquipsUpInfo read it back by
// the same index, so the names and sums must keep one order.
std::array<double, kEquipStatCount> equipSums(const std::vector<RecordPtr>& items) {
    std::array<double, kEquipStatCount> sums{};
    for (const auto& item : items)
        for (std::size_t i = 0; i < kEquipStatCount; ++i) sums[i] += ModelReply::numberOr(item->field(kEquipStats[i]));
    return sums;
}

// Each talent's `attr` holds flat and multiplying parts; mult selects which are summed. The
// pipeline uses the flat sums midway and the multiplying ones in its last step.
Json talentSums(const Json& card, bool mult) {
    Json sums = Json::object();
    for (const Json* row : activeTalents(card))
        AttrCache::accumulate(sums, mult ? AttrCache::mult(col(*row, "attr")) : AttrCache::up(col(*row, "attr")));
    return sums;
}

Json suitSums(const Json& card) {
    Json sums = Json::object();
    if (num(card, "indexItem") == 0) return sums;
    // Counts the worn pieces of each suit; an ordered map keeps the additions in the same order on
    // each run.
    std::map<std::string, int> worn;
    for (const auto& item : equipsOf(card)) {
        const auto suit = EquipModels::suitOf(item->field("baseOutfit.id"));
        if (suit) ++worn[*suit];
    }
    static const char* const kColumns[] = {"two_info", "three_info", "four_info"};
    for (const auto& [suit, count] : worn) {
        const Json* row = GuardTables::row("suit", Json(suit));
        if (!row) continue;
        // The bonuses stack: three pieces add two_info and three_info, four add all three columns,
        // and a single piece adds nothing.
        for (int k = 2; k <= 4; ++k)
            if (k <= count) AttrCache::accumulate(sums, AttrCache::up(col(*row, kColumns[k - 2])));
    }
    return sums;
}

Json relationMult(const Json& card) {
    Json sums = Json::object();
    // Multipliers are summed, not chained: two active relations of 0.1 on the same stat give 0.2.
    for (const Json* row : activeRelations(card)) AttrCache::accumulate(sums, AttrCache::mult(col(*row, "basis_info")));
    return sums;
}

void equips(Json& card) {
    // hurt and avoid start again from zero here, while the other stats are added to. Whatever an
    // earlier step put into these two is dropped, so moving equips later in the pipeline would
    // lose talent, suit or treasure bonuses on them.
    card["hurt"] = 0;
    card["avoid"] = 0;
    const auto sums = equipSums(equipsOf(card));
    for (std::size_t i = 0; i < kEquipStatCount; ++i) {
        Json& stat = card[kEquipStats[i]];
        // A stat the card lacks is created as null by the lookup above, and numberOr turns it into
        // a number before the sum is added.
        stat = ModelReply::numberOr(stat) + sums[i];
    }
}

// Only team members gain from the pet in combat. A missing hook is reported, and a hook that
// returns no sums leaves the card unchanged.
void fairies(Json& card) {
    if (num(card, "status") != 1) return;
    const auto& hook = GuardModels::hooks().combatantUpInfo;
    if (!hook) {
        ModelReply::notAvailable("the combatant pet's getUpInfo");
        return;
    }
    if (const auto sums = hook()) AttrCache::add(card, *sums);
}

void treasures(Json& card) {
    for (const auto& item : treasuresOf(card)) AttrCache::add(card, treasureUpInfo(*item, 1), true);
}

// Gathers the multipliers of relations, treasures and talents first and applies them once. With
// 0.10, 0.05 and 0.05 on atk, 1000 becomes 1200; applying them one after another would give about
// 1213. It scales what the card holds at this point, so a bonus added later would not be
// multiplied.
void mults(Json& card) {
    Json m = relationMult(card);
    for (const auto& item : treasuresOf(card)) AttrCache::accumulate(m, treasureUpInfo(*item, 2));
    AttrCache::accumulate(m, talentSums(card, true));
    for (const auto& [name, value] : m.items())
        card[name] = num(card, name.c_str()) * (1 + ModelReply::numberOr(value));
}

double weight(const char* key) {
    return GameConfig::shared().number(key);
}

// Fight power is a weighted sum of five stats. If the weights were 1 for atk and 0.2 for hp, 100
// atk and 500 hp would contribute 200. A missing weight throws, through GameConfig::number.
double weighted(const Json& stats, bool withSpeed = true) {
    return weight("FIGHT_ATTACK_RATE") * num(stats, "atk") + weight("FIGHT_HP_RATE") * num(stats, "hp") +
           weight("FIGHT_MGICDEFENSE_RATE") * num(stats, "mdef") + weight("FIGHT_DEFENSE_RATE") * num(stats, "def") +
           (withSpeed ? weight("FIGHT_SPEED_RATE") * num(stats, "sp") : 0);
}

// writeBack saves without sorting, so whoever changes what the order depends on calls this once at
// the end.
void sortOnce() {
    GuardModels::store()->sort();
}

}  // namespace

// One shared set of callbacks, filled from outside. Each use here tests for an empty callback
// first and reports it instead of calling it.
GuardModels::Hooks& GuardModels::hooks() {
    static Hooks kept;
    return kept;
}

// --- the model class ---------------------------------------------------------------------------------

std::vector<std::string> GuardModels::attributeNames() {
    // The table columns and the names added below overlap, so duplicates are removed at the end.
    std::vector<std::string> names = TableMetaHelper::getKeys("mercenary");
    for (const char* name : {"id", "baseMercenary.id", "name", "level", "exp", "indexItem", "position", "status",
                             "isLeader", "realm", "hurt", "avoid", "h_skill", "c_skill"})
        names.emplace_back(name);
    // Bonuses may name any attribute of this table, so each text name is declared as a field of
    // the card.
    for (const Json* row : TableMetaHelper::orderedRows("attr")) {
        const Json& name = col(*row, "name");
        if (name.is_string()) names.push_back(name.get<std::string>());
    }
    return ModelReply::unique(std::move(names));
}

StoreRef<GuardModels> GuardModels::setup() {
    return setupBag(kClassName, attributeNames(), "mercenary");
}

bool GuardModels::comparator(const GuardModels& a, const GuardModels& b) {
    const auto leader = [](const GuardModels& c) { return ModelReply::numberIn(c, "isLeader") == 1 ? 0 : 1; };
    // Members (status 1) come before status 2, and all other cards follow. Within a group the
    // higher grow wins, then the higher level.
    const auto group = [](const GuardModels& c) {
        const double status = ModelReply::numberIn(c, "status");
        return status == 1 ? 0 : status == 2 ? 1 : 2;
    };
    const int leaderA = leader(a), leaderB = leader(b);
    if (leaderA != leaderB) return leaderA < leaderB;
    const int groupA = group(a), groupB = group(b);
    if (groupA != groupB) return groupA < groupB;
    const double ga = ModelReply::numberIn(a, "grow"), gb = ModelReply::numberIn(b, "grow");
    if (ga != gb) return ga > gb;
    const double la = ModelReply::numberIn(a, "level"), lb = ModelReply::numberIn(b, "level");
    if (la != lb) return la > lb;
    // Equal in all the order names: by id, so that the order never depends on arrival.
    return ModelReply::numberIn(a, "id") < ModelReply::numberIn(b, "id");
}

// Here the given fields win over the row, the reverse of base, where the row wins. The result has
// defaults but no growth or bonuses yet.
Json GuardModels::buildFields(const Json& fields) {
    Json card = Json::object();
    const Json* row = GuardTables::row("mercenary", fields.value("baseMercenary.id", Json()));
    if (row) card = *row;
    // Removes the row's config id, so that a card given no id of its own does not take it over.
    card.erase("id");
    for (const auto& [name, value] : fields.items()) card[name] = value;
    // A null counts as missing, so the later steps find numbers in these fields.
    for (const char* name : {"isLeader", "exp", "status", "realm", "hurt", "avoid"})
        if (!card.contains(name) || card[name].is_null()) card[name] = 0;
    if (!card.contains("level") || card["level"].is_null()) card["level"] = 1;
    // Only a leader may keep a given name; other cards take the table's.
    if (row && num(card, "isLeader") != 1) card["name"] = col(*row, "name");
    return card;
}

// Gives what buildFields and the full pipeline would give for the fields without the skipped one,
// but copies the row only once. The cases that need another row, or have none, take the longer way
// below.
Json GuardModels::buildCard(const Json& fields, std::string_view skipped) {
    const Json* row =
        fields.is_object() ? GuardTables::row("mercenary", fields.value("baseMercenary.id", Json())) : nullptr;
    // What buildFields would give for the two values read before the row is laid over again.
    const auto before = [&](const char* name, double fallback) {
        // A skipped field counts as not given. A given null yields the fallback and not the row's
        // value, because buildFields lays the null over the row and then sets the default.
        const auto given = name == skipped ? fields.end() : fields.find(name);
        if (given != fields.end()) return given->is_null() ? fallback : ModelReply::numberOr(*given);
        // Without a row this iterator only fills the variable; the `row &&` below keeps it from
        // being compared or read.
        const auto kept = row ? row->find(name) : fields.end();
        return row && kept != row->end() && !kept->is_null() ? ModelReply::numberOr(*kept) : fallback;
    };
    // Read before the merge, in which a `level` column of the row would win over the given level.
    const double level = before("level", 1);
    // Such a leader may move to another row, and the merge below could not follow that because it
    // is tied to the first row.
    if (!row || !row->is_object() || (before("isLeader", 0) == 1 && roleDestinyLv() != 0)) {
        // No row (or none that is a record), or a leader on another destiny row: the general road.
        Json card;
        if (!skipped.empty() && fields.is_object() && fields.contains(skipped)) {
            Json given = fields;
            given.erase(given.find(skipped));
            card = buildFields(given);
        } else {
            card = buildFields(fields);
        }
        pipeline(card, num(card, "level"), 1);
        return card;
    }
    // The row's values except its name win over the given ones (the pipeline's first step lays
    // the row over the card again), so the row is copied once and only the rest is taken.
    // Both member lists are in name order: one merge appends each member once (the pipeline's
    // own fields then find room), where copying the row and laying fields over it moved members.
    Json card = ModelReply::mergeMembers(*row, fields, 8,
                                         [&skipped](const std::string& name, const Json* under, const Json* over) {
                                             // The given value is used when the row lacks the
                                             // member, and for name and id; otherwise the row's
                                             // value stands. The row's own id is left out, so an
                                             // id appears only if one was given.
                                             if (over && name == skipped) over = nullptr;
                                             if (over && (!under || name == "name" || name == "id")) return over;
                                             return name == "id" ? nullptr : under;
                                         });
    for (const char* name : {"isLeader", "exp", "status", "realm", "hurt", "avoid"}) {
        // A column the row has stays as the row holds it, even null: in the longer way base would
        // also lay it over the default.
        if (row->contains(name)) continue;
        const auto held = card.find(name);
        if (held == card.end() || held->is_null()) card[name] = 0;
    }
    // Asks for the given isLeader, since the merged card may hold the row's value instead.
    if (before("isLeader", 0) != 1) card["name"] = col(*row, "name");
    // Starts at step 2 because the merge has already laid the row's values.
    pipeline(card, level, 2);
    return card;
}

namespace {
// Set while the load hands the store cards it has already built: building them again would copy
// each card over its table row once more and give the same card.
bool cardsBuilt = false;
}  // namespace

// Fields that are not an object, and cards the load has finished, are handed on as they are. All
// others get row values and defaults here, without the stat pipeline.
void GuardModels::ctor(const Json& fields) {
    if (fields.is_object() && !cardsBuilt) {
        construct(buildFields(fields));  // built here: moved in, not copied
    } else {
        Record::ctor(fields);
    }
}

// Replaces all held cards with the server's bag. Every listed entry is checked before the bag size
// changes, and the cards are computed before the store is refilled, so listeners do not see
// half-built ones.
void GuardModels::load() {
    ModelReply::send(kTag, "BAG.openBag", {{"bagType", 7}}, [](const Json& error, const Json& reply) {
        if (ModelReply::failed(error)) {
            store()->emit("load_error", error);
            return;
        }
        static const std::string service = "BAG.openBag";
        const double size = ModelReply::number(reply, service, "size");
        // The entries are read in place: the server's hp is left out of each built card.
        std::vector<const Json*> list;
        for (const Json& entry : ModelReply::list(reply, service, "mercenaryList")) {
            if (!entry.is_object()) throw Error(service + ": an entry of mercenaryList is no record");
            static const Json none;
            const auto found = entry.find("baseMercenary.id");
            const Json& configId = found == entry.end() ? none : *found;
            // An unknown config id drops this one card; mercenaryRow would throw on it later and
            // stop the whole load.
            if (!GuardTables::row("mercenary", configId)) {
                printLog(kTag, "mercenary row not found: %s", idKey(configId).value_or(configId.dump()));
                continue;
            }
            list.push_back(&entry);
        }
        bagSize() = size;
        // Built before they go in, so that the one "refresh" sees finished cards.
        Json built = Json::array();
        built.get_ref<Json::array_t&>().reserve(list.size());
        for (const Json* entry : list) built.push_back(buildCard(*entry, "hp"));
        // Clears the flag when the scope ends, even if refresh throws. Left set, it would make
        // every card created afterwards skip buildFields.
        struct Built {
            Built() { cardsBuilt = true; }
            ~Built() { cardsBuilt = false; }
        } scope;
        refresh(std::move(built), {{"clear", true}});
    });
}

bool GuardModels::isFull() {
    return static_cast<double>(count()) >= bagSize();
}

GuardModels::Ptr GuardModels::getLeader() {
    const auto found = select([](const GuardModels& c) { return ModelReply::numberOr(c.field("isLeader")) == 1; });
    return found.empty() ? nullptr : found.front();
}

// Recalculates each card on a copy and saves without sorting, then sorts once, so the order does
// not shift while the loop runs.
void GuardModels::reCalcAll() {
    for (const auto& card : all()) {
        Json fields = card->attributes();
        pipeline(fields, num(fields, "level"), 1);
        card->writeBack(fields);
    }
    sortOnce();
}

GuardModels::List GuardModels::getCanDevours() {
    auto list = select([](const GuardModels& c) {
        return ModelReply::numberOr(c.field("is_tunshi")) == 1 && ModelReply::numberOr(c.field("isLeader")) != 1 &&
               ModelReply::numberOr(c.field("status")) == 0 && ModelReply::numberOr(c.field("quality")) < 5;
    });
    // The store ranks strong cards first; turned round, the lowest ranked are offered first as
    // food.
    std::reverse(list.begin(), list.end());
    return list;
}

GuardModels::List GuardModels::getNotLeader() {
    return select([](const GuardModels& c) { return ModelReply::numberOr(c.field("isLeader")) != 1; });
}

GuardModels::List GuardModels::getCanBattles() {
    // Collects the config ids in the team, so a spare copy of a guard who is already placed is not
    // offered either.
    std::set<std::string> placed;
    if (EmbattleModels::store())
        for (const auto& team : EmbattleModels::all())
            if (auto key = idKey(team->field("baseMercenary.id"))) placed.insert(*key);
    return select([&placed](const GuardModels& c) {
        if (ModelReply::numberOr(c.field("isLeader")) == 1 || ModelReply::numberOr(c.field("status")) != 0)
            return false;
        const auto key = idKey(c.field("baseMercenary.id"));
        return !key || placed.count(*key) == 0;
    });
}

GuardModels::List GuardModels::getRefinings() {
    return select([](const GuardModels& c) {
        return ModelReply::numberOr(c.field("status")) == 0 && ModelReply::numberOr(c.field("quality")) > 3;
    });
}

// Asks for more than getRefinings does: the card must have a level above 1 or a realm above 0,
// otherwise there is nothing to reset.
GuardModels::List GuardModels::getReborns() {
    return select([](const GuardModels& c) {
        return ModelReply::numberOr(c.field("status")) == 0 && ModelReply::numberOr(c.field("quality")) > 3 &&
               (ModelReply::numberOr(c.field("level")) > 1 || ModelReply::numberOr(c.field("realm")) > 0);
    });
}

// Builds another role's team for display. The pipeline is not run, since it would read the items
// from this client's own stores; the stats in the reply are used instead.
void GuardModels::getTeamInfo(const Json& roleId) {
    ModelReply::send(kTag, "MERCENARY.openMercenaryUI", {{"roleId", roleId}}, [](const Json& error, const Json& reply) {
        if (ModelReply::failed(error)) return;
        static const std::string service = "MERCENARY.openMercenaryUI";
        Json info = Json::object();
        for (const Json& entry : ModelReply::list(reply, service, "infoList")) {
            if (!entry.is_object() || num(entry, "status") != 1) continue;
            const std::string slot = idKey(ModelReply::field(entry, service, "indexItem")).value_or("0");
            Json card = buildFields(entry);
            // Fractions are cut, not rounded: 123.9 becomes 123. The values keep the reply's
            // names, except speed, which goes into `sp`.
            for (const char* name : {"hp", "attack", "defense", "magicDefense"})
                card[name] = std::trunc(ModelReply::number(entry, service, name));
            card["sp"] = std::trunc(ModelReply::number(entry, service, "speed"));
            card["outfits"] = Json::array();
            Json relations = Json::array();
            for (const Json& fetter : ModelReply::list(entry, service, "baseFetterses")) {
                const Json* row = GuardTables::row("mercenary_relation", fetter.value("id", Json()));
                if (!row) continue;
                Json copy = *row;
                copy["active"] = num(fetter, "active") == 1;
                relations.push_back(std::move(copy));
            }
            card["relations"] = std::move(relations);
            info[slot] = std::move(card);
        }
        // Runs after the cards are built, because each outfit is appended to the `outfits` array
        // of the card in its slot. The entry is copied since it is filled up below; position 0 or
        // less means it is not worn.
        for (Json outfit : ModelReply::list(reply, service, "outfitList")) {
            if (!outfit.is_object() || num(outfit, "position") <= 0) continue;
            const std::string slot = idKey(outfit["position"]).value_or("0");
            // An outfit for a slot nobody holds has nowhere to go.
            if (!info.contains(slot)) continue;
            auto row = TableMetaHelper::getRowById(outfit.value("baseOutfit.id", Json()));
            if (!row) {
                printLog(kTag, "outfit row not found: %s", outfit.value("baseOutfit.id", Json()).dump());
                continue;
            }
            // Set on the row copy before the merge, so a type given in the reply still wins, as it
            // does for every other column.
            if (!row->contains("type")) (*row)["type"] = col(*row, "base_outfit_type");
            for (const auto& [name, value] : row->items())
                if (!outfit.contains(name)) outfit[name] = value;
            info[slot]["outfits"].push_back(std::move(outfit));
        }
        store()->emit("gotTeamInfo", info);
    });
}

// Marks the table rows whose ids the server reports as collected. All three tables are matched
// against one set of ids, which relies on an id not being used in two of them.
void GuardModels::getHandbook() {
    ModelReply::send(kTag, "MERCENARY.openCollect", Json::object(), [](const Json& error, const Json& reply) {
        if (ModelReply::failed(error)) return;
        const Json& got = ModelReply::list(reply, "MERCENARY.openCollect", "infoList");
        std::set<std::string> owned;
        for (const Json& entry : got)
            if (entry.is_object())
                if (auto key = idKey(entry.value("baseId", Json()))) owned.insert(*key);
        const auto rows = [&owned](const std::string& table, double from) {
            Json list = Json::array();
            for (const Json* row : TableMetaHelper::orderedRows(table)) {
                // Rows with an id below the bound are left out; only the mercenary list uses one,
                // starting at 180101.
                if (num(*row, "id") < from) continue;
                Json copy = *row;
                if (owned.count(idKey(col(*row, "id")).value_or(""))) copy["got"] = true;
                list.push_back(std::move(copy));
            }
            return list;
        };
        Json book = {
            {"equip", rows("equip", 0)}, {"treasure", rows("treasure", 0)}, {"mercenary", rows("mercenary", 180101)}};
        store()->emit("gotHandbook", book);
    });
}

// The argument is not read: reCalc takes the destiny level from the current role, so the role has
// to hold the new level before this is called.
void GuardModels::leaderDestinyChanged(const Json&) {
    if (const auto leader = getLeader()) {
        leader->reCalc();
        sortOnce();
    }
}

// Gives 0 without a role, which the callers take as no destiny, so the leader stays on its own
// row.
double GuardModels::roleDestinyLv() {
    const auto role = RoleModels::store() ? RoleModels::curRole() : nullptr;
    return role ? ModelReply::numberOr(role->field("destinyLv")) : 0;
}

double GuardModels::roleLevel() {
    const auto role = RoleModels::store() ? RoleModels::curRole() : nullptr;
    return role ? ModelReply::numberOr(role->field("level")) : 0;
}

// Returns four ratios in the order of `columns`: bare cards, equipment, destiny, treasures. A
// weighted 5000 against a criterion of 4000 gives 1.25. A missing row or a criterion that is not
// positive throws, so nothing is divided by zero.
std::vector<double> GuardModels::getGeneralStrength() {
    const double level = roleLevel();
    const auto row = TableMetaHelper::getRow("criterion_fight", level, "level");
    if (!row) throw Error("criterion_fight: no row for level " + numberText(level));
    Json bare = Json::object(), equip = Json::object(), treasure = Json::object();
    for (const auto& card : select([](const GuardModels& c) { return ModelReply::numberOr(c.field("status")) == 1; })) {
        // A card without growth data has no bare body and adds nothing to this part, though its
        // items still count below.
        if (const auto nude = card->getNudeBody()) AttrCache::accumulate(bare, nude->attributes());
        const Json fields = card->attributes();
        for (const auto& item : equipsOf(fields)) AttrCache::accumulate(equip, item->attributes());
        for (const auto& item : treasuresOf(fields)) AttrCache::accumulate(treasure, treasureUpInfo(*item, 0));
    }
    double t = 0;
    // The treasure part is the plain sum of the five stats, without the fight weights used for the
    // other three.
    for (const char* stat : kStats) t += num(treasure, stat);
    const double d = weighted(DestinyModels::GetAllEffectionsById(roleDestinyLv()), false);
    const double parts[] = {weighted(bare), weighted(equip), d, t};
    const char* const columns[] = {"criterion_fight_mercenary", "criterion_fight_equip", "criterion_fight_destiny",
                                   "criterion_fight_treasure"};
    std::vector<double> out;
    for (int i = 0; i < 4; ++i) {
        const double criterion = num(*row, columns[i]);
        if (criterion <= 0)
            throw Error("criterion_fight: " + std::string(columns[i]) + " of level " + numberText(level) +
                        " is no positive number");
        out.push_back(parts[i] / criterion);
    }
    return out;
}

// --- the stat pipeline ---------------------------------------------------------------------------------

void GuardModels::pipeline(Json& card, double level, int fromStep) {
    // fromStep tells what the caller has already done: 1 nothing, 2 the row's values are laid, 3
    // the level is set as well. The steps after these two run in every case.
    if (fromStep <= 1) base(card);
    if (fromStep <= 2) card["level"] = ModelReply::numberJson(level);
    // The order matters from here on: skills and growth need the final config id, realm and level,
    // equips resets hurt and avoid before other bonuses reach them, and mults has to see all the
    // sums.
    skills(card);
    levels(card);
    equips(card);
    AttrCache::add(card, talentSums(card, false));
    AttrCache::add(card, suitSums(card));
    fairies(card);
    treasures(card);
    mults(card);
}

// Leaves out id and cid so the record keeps its identity, and saves once after all the fields are
// set. Sorting is left to the caller.
void GuardModels::writeBack(const Json& card) {
    for (const auto& [name, value] : card.items())
        if (name != "id" && name != "cid") set(name, value);
    save({{"sort", false}});
}

// Computed stats survive being built again, because buildFields lets the given values win over the
// row's.
GuardModels::Ptr GuardModels::preview(const Json& card) const {
    return make(card);
}

// Runs one step on the card's present values and sets the outcome without saving. The steps that
// add would add again if called twice; only setLevel and reCalc start from the row.
void GuardModels::applyStep(const std::function<void(Json&)>& step) {
    Json card = attributes();
    step(card);
    for (const auto& [name, value] : card.items()) set(name, value);
}

// Runs the whole pipeline from the row's values, so the growth of the old level is replaced, not
// added to.
void GuardModels::setLevel(double level) {
    Json card = attributes();
    pipeline(card, level, 1);
    writeBack(card);
}

void GuardModels::reCalc() {
    setLevel(ModelReply::numberOr(field("level"), 1));
}

void GuardModels::makeSkills() {
    Json card = attributes();
    skills(card);
    for (const char* name : {"c_skill", "h_skill"}) set(name, card[name]);
}

void GuardModels::makeLevelsUp() {
    applyStep([](Json& card) { levels(card); });
}

// Takes the new config id and the destiny's bonuses onto the present stats; the new row's base
// values arrive with the next full recalculation. It does not test isLeader, so the caller picks
// the card.
void GuardModels::setDestinyLv(double destinyLv) {
    if (destinyLv == 0) return;
    applyStep([destinyLv](Json& card) {
        switchLeaderRow(card, destinyLv);
        addDestiny(card, destinyLv);
    });
}

// The growth for a single level, not multiplied by the level; no value when the evolve row is
// missing.
std::optional<Json> GuardModels::getNextLevelUpInfo() const {
    Json growth = growthOf(attributes());
    if (growth.is_null()) return std::nullopt;
    return growth;
}

void GuardModels::makeEquipsUp() {
    applyStep([](Json& card) { equips(card); });
}

Json GuardModels::getEquipsUpInfo() const {
    const Json card = attributes();
    const auto items = equipsOf(card);
    Json sums = Json::object();
    const auto totals = equipSums(items);
    // Whole zeros without equipment, the sums as reals with it.
    for (std::size_t i = 0; i < kEquipStatCount; ++i) sums[kEquipStats[i]] = items.empty() ? Json(0) : Json(totals[i]);
    return sums;
}

void GuardModels::makeTalentUp() {
    applyStep([](Json& card) { AttrCache::add(card, talentSums(card, false)); });
}

Json GuardModels::getTalentUpInfo() const {
    return talentSums(attributes(), false);
}

void GuardModels::makeSuitUp() {
    applyStep([](Json& card) { AttrCache::add(card, suitSums(card)); });
}

Json GuardModels::getSuitUpInfo() const {
    return suitSums(attributes());
}

void GuardModels::makeFairiesUp() {
    applyStep([](Json& card) { fairies(card); });
}

void GuardModels::makeTreasuresUp() {
    applyStep([](Json& card) { treasures(card); });
}

void GuardModels::makeMultsUp() {
    applyStep([](Json& card) { mults(card); });
}

Json GuardModels::getRelationUpInfo() const {
    return relationMult(attributes());
}

double GuardModels::getFightPower() const {
    return weighted(attributes());
}

// The card with row values and level growth only. No status is passed on and the item, talent and
// destiny steps are not run. Gives null when there is no growth for its realm.
GuardModels::Ptr GuardModels::getNudeBody() const {
    Json card = buildFields({{"baseMercenary.id", field("baseMercenary.id")},
                             {"realm", field("realm")},
                             {"level", field("level")},
                             {"isLeader", field("isLeader")}});
    const Json growth = growthOf(card);
    if (growth.is_null()) return nullptr;
    applyGrowth(card, growth);
    return preview(card);
}

GuardModels::Ptr GuardModels::getCloneRecord(double realm, double level) const {
    Json card = attributes();
    // Laid before realm and level are set, because a column of that name in the row would
    // overwrite them. Step 3 then keeps the pipeline from laying the row again.
    base(card);
    card["realm"] = ModelReply::numberJson(realm);
    card["level"] = ModelReply::numberJson(level);
    // The copy keeps status and slot, so the worn items count in the forecast too; the held card
    // is not touched.
    pipeline(card, level, 3);
    return preview(card);
}

GuardModels::Ptr GuardModels::getNextRealmRecord() const {
    return getCloneRecord(ModelReply::numberOr(field("realm")) + 1, ModelReply::numberOr(field("level"), 1));
}

// The argument is a number of levels to add: a level 20 card with 5 gives a preview at level 25.
GuardModels::Ptr GuardModels::getLevelUpInfoWithLevel(double levels) const {
    return getCloneRecord(ModelReply::numberOr(field("realm")), ModelReply::numberOr(field("level"), 1) + levels);
}

// --- bound items -----------------------------------------------------------------------------------------

std::vector<RecordPtr> GuardModels::getEquips() const {
    return equipsOf(attributes());
}

std::vector<RecordPtr> GuardModels::getTreasures() const {
    return treasuresOf(attributes());
}

RecordPtr GuardModels::getEquipByConfigId(const Json& configId) const {
    for (auto& item : getEquips())
        if (same(item->field("baseOutfit.id"), configId)) return item;
    return nullptr;
}

RecordPtr GuardModels::getTreasureByConfigId(const Json& configId) const {
    for (auto& item : getTreasures())
        if (same(item->field("baseOutfit.id"), configId)) return item;
    return nullptr;
}

namespace {

// Binds the item to the card's slot, then frees any other item of the same type there.
void bindToSlot(const std::shared_ptr<Store>& items, const Json& itemId, const Json& slot, const char* typeField) {
    // itemId must name an item the store holds. This only moves items; the card's stats change
    // when it is next recalculated.
    const RecordPtr item = items->find(itemId);
    item->set("position", slot);
    item->save();
    const Json type = item->field(typeField);
    // Binding a type 1 item to slot 3 frees the old type 1 item there and leaves the type 2 item
    // bound. The new item already has the slot, so its own id is left out of the search.
    for (const auto& other : items->select([&](const Record&r, std::size_t) {
             return ModelReply::numberOr(r.field("position")) == ModelReply::numberOr(slot) && !same(r.id(), itemId) &&
                    same(r.field(typeField), type);
         })) {
        other->set("position", 0);
        other->save();
    }
}

void freeItem(const std::shared_ptr<Store>& items, const Json& itemId) {
    const RecordPtr item = items->find(itemId);
    item->set("position", 0);
    item->save();
}

std::shared_ptr<Store> treasureStore() {
    const ModelHooks* kind = ModelRegistry::find("treasure");
    // Binding without a store has to fail loudly, whereas reading the bound treasures just gives
    // none.
    if (!kind || !kind->store || !kind->store()) throw Error("the treasure store is not available yet");
    return kind->store();
}

}  // namespace

void GuardModels::addEquip(const Json& itemId) {
    bindToSlot(EquipModels::store(), itemId, field("indexItem"), "type");
}

void GuardModels::removeEquip(const Json& itemId) {
    freeItem(EquipModels::store(), itemId);
}

void GuardModels::addTreasure(const Json& itemId) {
    // Treasures are told apart by base_outfit_type where equipment uses `type`, so one item of
    // each such kind fits in a slot.
    bindToSlot(treasureStore(), itemId, field("indexItem"), "base_outfit_type");
}

void GuardModels::removeTreasure(const Json& itemId) {
    freeItem(treasureStore(), itemId);
}

// --- talents, relations, display -------------------------------------------------------------------------

Json GuardModels::getTalentInfo() const {
    // Lists locked talents as well, with a flag, where activeTalents drops them; both use the same
    // comparison of talent_needs with the realm.
    Json list = Json::array();
    const double realm = ModelReply::numberOr(field("realm"));
    for (const auto& id : ids(field("talent"), "#")) {
        const Json* row = GuardTables::row("mercenary_talent", Json(id));
        if (!row) continue;
        Json copy = *row;
        copy["active"] = num(*row, "talent_needs") <= realm;
        list.push_back(std::move(copy));
    }
    return list;
}

Json GuardModels::getTalentAdditionEffects() const {
    Json effects = {{"c_skill", Json::array()}, {"h_skill", Json::array()}};
    const Json card = attributes();
    // A skill id of 0 means no skill, so it is ruled out as well as an absent id.
    const bool hasC = hasId(field("c_skill")) && ModelReply::numberOr(field("c_skill")) != 0;
    const bool hasH = hasId(field("h_skill")) && ModelReply::numberOr(field("h_skill")) != 0;
    const auto listed = [](const Json& text) { return !common::string2NumberList(text, ":").empty(); };
    for (const Json* row : activeTalents(card)) {
        if (num(*row, "talent_type") != 2) continue;
        const char* skill = nullptr;
        const char* column = nullptr;
        // A talent feeds one skill at most: the h_skill effects are looked at only if the c_skill
        // ones do not apply. An effect text of 301:302 adds 301 and 302 to the chosen list.
        if (hasC && listed(col(*row, "c_skill_effect"))) {
            skill = "c_skill";
            column = "c_skill_effect";
        } else if (hasH && listed(col(*row, "h_skill_effect"))) {
            skill = "h_skill";
            column = "h_skill_effect";
        }
        if (!skill) continue;
        for (double id : common::string2NumberList(col(*row, column), ":"))
            effects[skill].push_back(ModelReply::numberJson(id));
    }
    return effects;
}

Json GuardModels::getRelationInfo() const {
    Json list = Json::array();
    const Json card = attributes();
    for (const auto& id : ids(field("basis_fetters"), "#")) {
        const Json* row = GuardTables::row("mercenary_relation", Json(id));
        if (!row) continue;
        Json copy = *row;
        copy["active"] = relationActive(card, *row);
        list.push_back(std::move(copy));
    }
    return list;
}

// Shows the stats as the record holds them now, without recalculating. The skill name and text are
// added only when the skill has a row.
Json GuardModels::getGuardInfo() const {
    Json info = attributes();
    info["stars"] = field("quality");
    info["relations"] = getRelationInfo();
    info["talents"] = getTalentInfo();
    if (const Json* skill = GuardTables::row("skill", field("c_skill"))) {
        info["c_skill_name"] = col(*skill, "name");
        info["c_skill_intro"] = col(*skill, "intro");
    }
    if (const Json* skill = GuardTables::row("skill", field("h_skill"))) {
        info["h_skill_name"] = col(*skill, "name");
        info["h_skill_intro"] = col(*skill, "intro");
    }
    return info;
}

Json GuardModels::getLeadSkills() const {
    Json list = Json::array();
    const double destinyLv = roleDestinyLv();
    // Each entry pairs a skill with the destiny level that unlocks it: with 9001:3#9002:5 at level
    // 4, the first is active and the second is not. Entries without a second number are skipped.
    for (const auto& entry : ids(field("lead_skill"), "#")) {
        const auto parts = common::string2NumberList(Json(entry), ":");
        if (parts.size() < 2) continue;
        const Json* skill = GuardTables::row("skill", parts[0]);
        list.push_back({{"id", ModelReply::numberJson(parts[0])},
                        {"destinyId", ModelReply::numberJson(parts[1])},
                        {"active", destinyLv >= parts[1]},
                        {"icon", skill ? col(*skill, "icon") : Json()}});
    }
    return list;
}

// --- experience and advance ----------------------------------------------------------------------------------

double GuardModels::getDevourExp() const {
    const Json* row = GuardTables::expRow(field("grow"), ModelReply::numberOr(field("level"), 1));
    if (!row)
        throw Error("mercenary_exp: no row for grow " + field("grow").dump() + " at level " + field("level").dump());
    return num(*row, "devour_exp");
}

// The curve's `exp` is the running total that completes a level. With 100, 250 and 450 for levels
// 1 to 3, a level 1 card at 50 gaining 250 has 300; the best row is level 2, so it rises 2 - 1 + 1
// = 2 levels. A gain of 0 or less gives 0.
double GuardModels::getCanUpLevels(double gained) const {
    if (gained <= 0) return 0;
    const double level = ModelReply::numberOr(field("level"), 1);
    const double total = ModelReply::numberOr(field("exp")) + gained;
    const Json* best = nullptr;
    for (const Json* row : GuardTables::expCurve(field("grow"))) {
        if (num(*row, "level") < level || num(*row, "exp") > total) continue;
        if (!best || num(*row, "exp") > num(*best, "exp")) best = row;
    }
    return best ? num(*best, "level") - level + 1 : 0;
}

std::pair<double, double> GuardModels::getUpLevelInfoWithExp(double gained) const {
    // Continues the example: after 2 levels the card stands at level 3, whose row says 450 and the
    // one before 250, so the result is 300 - 250 = 50 done of 200.
    const double n = getCanUpLevels(gained);
    const double level = ModelReply::numberOr(field("level"), 1);
    const Json* row = GuardTables::expRow(field("grow"), level + n);
    // Past the end of the curve, 0 of 1 lets a caller divide the pair and get 0.
    if (!row) return {0, 1};
    const Json* before = GuardTables::expRow(field("grow"), level + n - 1);
    const double base = before ? num(*before, "exp") : 0;
    return {ModelReply::numberOr(field("exp")) + gained - base, num(*row, "exp") - base};
}

Json GuardModels::getNextLevelNeed() const {
    // At level 3 with 300 exp this is 50 of 200, so need_exp is 150 and all_exp 200.
    const auto [progress, span] = getUpLevelInfoWithExp(0);
    return {{"need_exp", ModelReply::numberJson(span - progress)}, {"all_exp", ModelReply::numberJson(span)}};
}

double GuardModels::getUP5NeedExp() const {
    // The row of a level holds the total that completes it, so five levels up from level 3 need
    // the row of level 7. Without such a row the result is 0.
    const Json* row = GuardTables::expRow(field("grow"), ModelReply::numberOr(field("level"), 1) + 4);
    return row ? num(*row, "exp") - ModelReply::numberOr(field("exp")) : 0;
}

bool GuardModels::canRealm() const {
    return ModelReply::numberOr(field("grow")) >= 70;
}

Json GuardModels::getNextRealmNeeds() const {
    // The row of the present realm holds the price of leaving it. An empty object means there is
    // no such row or no price.
    const Json* row = GuardTables::evolve(field("baseMercenary.id"), field("realm"));
    if (!row || col(*row, "spent_coin").is_null()) return Json::object();
    Json needs = common::parseReward(col(*row, "spent_coin"));
    needs["level"] = col(*row, "level");
    for (Json& item : needs["items"]) {
        const Json configId = item.contains("baseMercenary.id") ? item["baseMercenary.id"]
                                                                : item.value("baseOutfit.id", item.value("id", Json()));
        // Read first, because `count` is overwritten with the owned amount further down.
        const double need = num(item, "count");
        const std::string kind = common::getTypeByConfigId(configId);
        double owned = 0;
        bool reached = false;
        const ModelHooks* hooks = ModelRegistry::find(kind);
        const auto store = hooks && hooks->store ? hooks->store() : nullptr;
        // Items may lie in several stacks, so these are added up: stacks of 30 and 25 meet a need
        // of 50.
        if (kind == "nature") {
            if (store) {
                for (const auto& stack : store->select(
                         [&](const Record&r, std::size_t) { return same(r.field("baseOutfit.id"), configId); }))
                    owned += ModelReply::numberOr(stack->field("lapNum"));
            } else {
                ModelReply::notAvailable("the item counts");
            }
            reached = owned >= need;
        } else if (store) {
            const auto held = store->select([&](const Record& r, std::size_t) {
                return same(r.field("baseMercenary.id"), configId) || same(r.field("baseOutfit.id"), configId);
            });
            // Records that carry a lapNum are counted by the first match's number; guard cards are
            // counted one by one.
            if (!held.empty() && held.front()->lookup("lapNum")) {
                owned = ModelReply::numberOr(held.front()->field("lapNum"));
            } else if (!held.empty() && held.front()->isInstanceOf<GuardModels>()) {
                for (const auto& card : held)
                    if (!same(card->id(), id())) ++owned;
            }
            reached = !held.empty() && owned >= need;
        }
        item["need_count"] = ModelReply::numberJson(need);
        item["count"] = ModelReply::numberJson(owned);
        item["lapNum"] = ModelReply::numberJson(owned);
        item["is_reached"] = reached;
    }
    return needs;
}

// --- requests --------------------------------------------------------------------------------------------------

void GuardModels::sendUpLevel(int type, const std::vector<Json>& fed) {
    // The reply comes later; the captured pointer keeps the card alive until then.
    const Ptr self = std::static_pointer_cast<GuardModels>(this->self());
    static const std::string service = "MERCENARY.upLevel";
    ModelReply::send(kTag, service, {{"type", type}, {"mercenaryId", id()}, {"ids", fed}},
                     [self, fed](const Json& error, const Json& reply) {
                         if (ModelReply::failed(error)) return;
                         // Both numbers are read before any card is removed or changed.
                         const double level = ModelReply::number(reply, service, "level");
                         const Json exp = ModelReply::numberJson(ModelReply::number(reply, service, "exp"));
                         Music::play("eat");
                         // The fed cards are removed from the store here, since the handler takes
                         // only level and exp from the reply. One that is no longer held is just
                         // logged.
                         for (const Json& id : fed) {
                             if (GuardModels::exists(id)) {
                                 GuardModels::models().destroy(id);
                             } else {
                                 printLog(kTag, "fed card %s is not held", idKey(id).value_or(id.dump()));
                             }
                         }
                         // Taken before setLevel overwrites the old level. exp is set ahead of
                         // setLevel as well, so the save inside it covers both.
                         const double gained = level - ModelReply::numberOr(self->field("level"), 1);
                         self->set("exp", exp);
                         self->setLevel(level);
                         if (gained > 0) {
                             const auto& fade = hooks().showFadeOutText;
                             const std::string text =
                                 "升级成功，等级提升<color value=\"255,0,0\">" + numberText(gained) + "</color>级!";
                             if (fade) {
                                 fade(text, 30, "0,255,0");
                             } else {
                                 ModelReply::notAvailable("showFadeOutText");
                             }
                         }
                         const auto [progress, span] = self->getUpLevelInfoWithExp(0);
                         // Whole levels gained plus the filled part of the current one: 2 levels
                         // and 50 of 200 give 2.25.
                         self->emit("level_up", gained + progress / span);
                     });
}

void GuardModels::upLevelNormal(const std::vector<Json>& fed) {
    sendUpLevel(0, fed);
}

void GuardModels::upLevelLingqiUp() {
    sendUpLevel(1, {});
}

void GuardModels::upLevelLingqiUp5() {
    sendUpLevel(2, {});
}

void GuardModels::upRealm() {
    const Ptr self = std::static_pointer_cast<GuardModels>(this->self());
    static const std::string service = "MERCENARY.upRealm";
    bool spendsCards = false;
    // Worked out before the request, because the reply raises the realm and the needs would then
    // be those of the next one.
    const Json needs = getNextRealmNeeds();
    for (const Json& item : needs.value("items", Json::array()))
        if (common::getTypeByConfigId(item.contains("baseMercenary.id") ? item["baseMercenary.id"]
                                                                        : item.value("id", Json())) == "mercenary")
            spendsCards = true;
    ModelReply::send(kTag, service, {{"mercenaryId", id()}}, [self, spendsCards](const Json& error, const Json& reply) {
        if (ModelReply::failed(error)) return;
        const Json realm = ModelReply::numberJson(ModelReply::number(reply, service, "realm"));
        Music::play("eat");
        // The realm goes in first, as reCalc reads it to choose skills, growth and active talents.
        self->set("realm", realm);
        self->reCalc();
        self->emit("upRealm");
        // The reply does not say which copies were spent: the bag says what is left.
        if (spendsCards) load();
    });
}

void GuardModels::reborn() {
    set("realm", 0);
    set("exp", 0);
    // Comes last, since the pipeline it runs reads the realm and its save then stores all three
    // values. No request is sent from here.
    setLevel(1);
}

}  // namespace qz
