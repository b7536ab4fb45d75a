/*
 * Builds the treasure bag's records by laying the server's fields over their table rows, and turns
 * replies into stored state and store events. The constructor derives the bonus lists `buffAttrs`
 * and `refineAttrs`, and the getters read those lists. A successful strong or refine reply goes
 * through setStrongNum or setRefineNum, which rebuild the matching list, and then has the wearer
 * recalculated. The compound list, the last loot target and the push bindings are static state
 * shared by the whole class; setup and destroyAll clear them, and load binds the pushes again.
 */
#include "models/TreasureModels.h"

#include <algorithm>
#include <map>
#include <utility>

#include "data/Common.h"
#include "data/GameConfig.h"
#include "data/TableMetaHelper.h"
#include "lib/IdKey.h"
#include "lib/Log.h"
#include "lib/Music.h"
#include "lib/Session.h"
#include "lib/Utils.h"
#include "models/AttrCache.h"
#include "models/EmbattleModels.h"
#include "models/FragmentModels.h"
#include "models/GuardModels.h"
#include "models/GuardTables.h"
#include "models/ModelReply.h"
#include "models/NatureModels.h"
#include "models/NpcTeamModels.h"

namespace qz {

namespace {

constexpr const char* kClassName = "TreasureModels";
constexpr const char* kTag = "TREASURE";
constexpr const char* kPushes[] = {"TREASURE.callFromServer100", "TREASURE.callFromServer101"};

double num(const Record& record, const char* name) {
    return ModelReply::numberIn(record, name);
}

double num(const Json& fields, const char* name) {
    return ModelReply::numberOr(fields.value(name, Json()));
}

// Kinds 18 and 19 exist to be eaten: the constructor bars them from enhancing and refining, and
// getFodders offers 18 to kind 6 and 19 to kind 7.
bool forExp(double kind) {
    return kind == 18 || kind == 19;
}

bool isFree(const Record& treasure) {
    return num(treasure, "position") == 0;
}

// The entries with each value as its display text.
Json shown(Json entries) {
    // The list is taken by value, so the record keeps its numbers while the copy gets text. Any
    // arithmetic, such as scaled, has to come before this step.
    for (auto& entry : entries) entry["value"] = numberFmt(entry, "%");
    return entries;
}

// Multiplies a copy and leaves the source as it was: a value of 20 with `times` 3 becomes 60, and
// `times` 0 keeps the entries with value 0.
Json scaled(const Json& entries, double times) {
    Json out = entries;
    for (auto& entry : out) entry["value"] = ModelReply::numberJson(num(entry, "value") * times);
    return out;
}

// The callers read the result as cumulative: it is the total experience at which a treasure leaves
// `level`, not the cost of that one level.
double consume(double level, double quality) {
    return common::getStrongUpConsume(level, quality, "treasure");
}

// The push listeners, bound once per session.
struct Pushes {
    // Compared with the current session before listeners are stopped through it, so a session that
    // has been replaced is not called.
    Session* session = nullptr;
    // Entry i belongs to kPushes[i]; unbindPushes relies on that order to pair each handle with
    // its service.
    std::vector<Callback> handles;
};

Pushes& pushes() {
    static Pushes kept;
    return kept;
}

void bindPushes() {
    Session* session = Session::current();
    auto& kept = pushes();
    // Repeated loads in one session stop here, which keeps each push from being logged twice. A
    // different session gets a new set of handles.
    if (!session || kept.session == session) return;
    kept.session = session;
    kept.handles.clear();
    // Each lambda copies the `service` pointer, which refers to a string literal and so outlives
    // this loop.
    for (const char* service : kPushes)
        kept.handles.push_back(session->listenServiceEvent(
            service, [service](BaseClass&, const Json& record) { printLog(kTag, "%s: %s", service, record.dump()); }));
}

void unbindPushes() {
    auto& kept = pushes();
    // Listeners are stopped only on the session they were bound to. If another one is current, the
    // handles are just dropped.
    if (kept.session && kept.session == Session::current())
        for (std::size_t i = 0; i < kept.handles.size(); ++i)
            kept.session->stopListenServiceEvent(kPushes[i], kept.handles[i]);
    // Forgetting the session as well lets the next bindPushes bind again, even within the same
    // session.
    kept = Pushes{};
}

// The peace shield of a reply: {num, surplus}.
Json avoidOf(const Json& reply, const std::string& service) {
    return {{"num", ModelReply::numberJson(ModelReply::number(reply, service, "outfitNum"))},
            {"surplus", ModelReply::numberJson(ModelReply::number(reply, service, "surplusTime"))}};
}

const Json& required(const Json& entry, const std::string& service, const char* name) {
    return ModelReply::field(entry, service, name);
}

}  // namespace

// Joins the table's columns with the fields that come from the server or from the constructor. A
// name found in both is kept once.
std::vector<std::string> TreasureModels::attributeNames() {
    std::vector<std::string> names = TableMetaHelper::getKeys("treasure");
    for (const char* name : {"id", "baseOutfit.id", "lapNum", "refineNum", "strongNum", "strongExp", "position",
                             "forExp", "canStrong", "canRefine", "buffAttrs", "refineAttrs"})
        names.emplace_back(name);
    return ModelReply::unique(std::move(names));
}

// Starts the class state afresh with the store: no compound list, no kept loot target and no push
// listeners until load binds them.
StoreRef<TreasureModels> TreasureModels::setup() {
    auto ref = setupBag(kClassName, attributeNames(), "treasure");
    unbindPushes();
    treasureMaps() = Json::array();
    fightParams() = Json();
    return ref;
}

// The first differing key decides, larger first, so slot 3 precedes slot 1 and both precede the
// free ones at 0. The ascending id settles ties, which gives records with different ids a definite
// order, and equal records compare false as a sort requires.
bool TreasureModels::comparator(const TreasureModels& a, const TreasureModels& b) {
    for (const char* key : {"position", "grow", "base_outfit_type"}) {
        const double ka = num(a, key), kb = num(b, key);
        if (ka != kb) return ka > kb;
    }
    return num(a, "id") < num(b, "id");
}

// Run this while the session is still current; once it has changed, unbindPushes forgets the
// listeners without stopping them.
void TreasureModels::destroyAll(const Json& options) {
    treasureMaps() = Json::array();
    fightParams() = Json();
    unbindPushes();
    BagModel<TreasureModels>::destroyAll(options);
}

Json& TreasureModels::treasureMaps() {
    static Json kept = Json::array();
    return kept;
}

// Null until a target has been chosen, which is how the fight without arguments knows that there
// is nothing to repeat.
Json& TreasureModels::fightParams() {
    static Json kept;
    return kept;
}

// Fields are merged and derived before construct; the two rebuilds come after it because they read
// the finished record. Anything but an object skips all of this and gets no derived fields.
void TreasureModels::ctor(const Json& fields) {
    if (!fields.is_object()) {
        Record::ctor(fields);
        return;
    }
    Json item = overRow("treasure", fields);
    // Absent and null counters both become 0, so the bonus and experience sums start from numbers.
    for (const char* name : {"refineNum", "strongNum", "strongExp"})
        if (!item.contains(name) || item[name].is_null()) item[name] = 0;
    const Json* row = GuardTables::row("treasure", item["baseOutfit.id"]);
    // The base comes from the table row and not from the merged item, whose `exp` might already
    // include `strongExp` and would then count it twice. A row value of 10 with 40 eaten gives 50.
    item["exp"] = ModelReply::numberJson(num(*row, "exp") + num(item, "strongExp"));
    const bool fodder = forExp(num(item, "base_outfit_type"));
    item["forExp"] = fodder;
    item["canStrong"] = !fodder;
    item["canRefine"] = !fodder && !item.value("refine_attr", Json()).is_null();
    // The rebuilds return early when their column is null, so these empty lists are what remains
    // for such a treasure.
    item["buffAttrs"] = Json::array();
    item["refineAttrs"] = Json::array();
    construct(std::move(item));
    rebuildBuffAttrs();
    rebuildRefineAttrs();
}

// Starts again from the `attr` column on each call instead of adding to the last result, so
// repeated calls do not pile up bonuses. Without `attr` the list stays as it was and the enhance
// gains are not applied.
void TreasureModels::rebuildBuffAttrs() {
    const Json& attr = field("attr");
    if (attr.is_null()) return;
    Json entries = AttrCache::entries(attr);
    const double level = num(*this, "strongNum");
    for (const Json& gain : AttrCache::entries(field("strong_attr"))) {
        // The column holds the gain of one level: 10 per level at level 5 adds 50, so a base of
        // 100 becomes 150.
        const double value = num(gain, "value") * level;
        // A gain joins the entry of its name and kind; a kind-2 gain never adds to a flat bonus.
        const auto same = std::find_if(entries.begin(), entries.end(), [&](const Json& entry) {
            return entry.value("name", Json()) == gain.value("name", Json()) && num(entry, "type") == num(gain, "type");
        });
        if (same != entries.end()) {
            (*same)["value"] = ModelReply::numberJson(num(*same, "value") + value);
        } else {
            // A gain with no matching base entry gets its own, even at level 0, where its value is
            // 0.
            Json added = gain;
            added["value"] = ModelReply::numberJson(value);
            entries.push_back(std::move(added));
        }
    }
    set("buffAttrs", std::move(entries));
}

// The refine bonus is the column's gain times `refineNum`, computed from the column each time. At
// 0 refines the entries are present with value 0.
void TreasureModels::rebuildRefineAttrs() {
    const Json& gain = field("refine_attr");
    if (gain.is_null()) return;
    set("refineAttrs", scaled(AttrCache::entries(gain), num(*this, "refineNum")));
}

void TreasureModels::load() {
    bindPushes();
    loadBag(kTag, 2, "treasure", [](const List&) { sort(); });
}

// A bag holding more than its size counts as full too.
bool TreasureModels::isFull() {
    return static_cast<double>(count()) >= bagSize();
}

// Slot 0 answers with an empty list, because it would otherwise match all the free treasures.
TreasureModels::List TreasureModels::getTreasuresByPosition(const Json& slot) {
    const double at = ModelReply::numberOr(slot);
    if (at == 0) return {};
    return select([at](const TreasureModels& t) { return num(t, "position") == at; });
}

TreasureModels::List TreasureModels::getFrees() {
    return select([](const TreasureModels& t) { return isFree(t); });
}

// Picks free treasures with a non-null `award`; `refineNum` and `canRefine` play no part.
TreasureModels::List TreasureModels::getRefinings() {
    return select([](const TreasureModels& t) { return !t.field("award").is_null() && isFree(t); });
}

// Worn treasures are included, since only the flag set by the constructor is tested.
TreasureModels::List TreasureModels::getEnhancingList() {
    return select([](const TreasureModels& t) { return t.field("canStrong") == true; });
}

TreasureModels::List TreasureModels::getRefiningList() {
    return select([](const TreasureModels& t) { return t.field("canRefine") == true; });
}

// Covers the enhanceable kind 6 together with its fodder kind 18; isSteed does the same for 7 and
// 19.
bool TreasureModels::isMagic(double kind) {
    return kind == 6 || kind == 18;
}

bool TreasureModels::isSteed(double kind) {
    return kind == 7 || kind == 19;
}

// Merges two sources: the treasures named in the reply with the server's fragment counts, then the
// table rows of `grow` 6 that the reply left out, with counts from the local fragment bag. Each
// result is passed through a record so that it carries the derived fields.
void TreasureModels::getCompoundInfo() {
    static const std::string service = "TREASURE.openLootTreasure";
    ModelReply::send(kTag, service, Json::object(), [](const Json& error, const Json& reply) {
        if (ModelReply::failed(error)) return;
        const Json avoid = avoidOf(reply, service);
        // Keyed by row id, which puts the final list in ascending id order and lets the second
        // pass see what the server already supplied.
        std::map<double, Json> maps;
        for (const Json& entry : ModelReply::list(reply, service, "infoList")) {
            const Json& id = required(entry, service, "id");
            const Json* row = GuardTables::row("treasure", id);
            // An id without a table row costs only its own entry; the others are still listed.
            // Unknown fragments below are treated the same way.
            if (!row) {
                printLog(kTag, "treasure:%s not found", idKey(id).value_or(id.dump()));
                continue;
            }
            Json fields = *row;
            fields["fragments"] = Json::array();
            for (const Json& piece : ModelReply::list(entry, service, "outfitList")) {
                const Json& pieceId = required(piece, service, "baseOutfitId");
                const Json* pieceRow = GuardTables::row("nature", pieceId);
                if (!pieceRow) {
                    printLog(kTag, "nature:%s not found", idKey(pieceId).value_or(pieceId.dump()));
                    continue;
                }
                Json fragment = *pieceRow;
                fragment["needNum"] = ModelReply::numberJson(ModelReply::number(piece, service, "needNum"));
                fragment["lapNum"] = ModelReply::numberJson(ModelReply::number(piece, service, "lapNum"));
                fields["fragments"].push_back(std::move(fragment));
            }
            maps[num(*row, "id")] = std::move(fields);
        }
        for (const Json* row : TableMetaHelper::orderedRows("treasure")) {
            // Rows the server described are skipped, so its counts win over the locally held ones.
            if (num(*row, "grow") != 6 || maps.count(num(*row, "id"))) continue;
            Json fields = *row;
            fields["fragments"] = Json::array();
            const Json items = common::parseRewardItems(row->value("patch", Json()));
            for (Json item : items.is_array() ? items : Json::array()) {
                // Renaming `count` to `needNum` gives these fragments the same shape as the ones
                // from the reply.
                item["needNum"] = item["count"];
                item.erase("count");
                item["lapNum"] = ModelReply::numberJson(FragmentModels::held(item["id"]));
                fields["fragments"].push_back(std::move(item));
            }
            maps[num(*row, "id")] = std::move(fields);
        }
        Json list = Json::array();
        for (auto& [id, fields] : maps) {
            // The constructor finds its table row by `baseOutfit.id`, so the plain row id must be
            // copied there before make.
            fields["baseOutfit.id"] = fields["id"];
            Json shownFields = make(fields)->attributes();
            // The fragments are put back from the collected fields, so the result does not depend
            // on the record's own attributes carrying them.
            shownFields["fragments"] = fields["fragments"];
            list.push_back(std::move(shownFields));
        }
        // Stored before the event, so a listener that reads treasureMaps() gets the new list.
        treasureMaps() = list;
        store()->emit("gotCompoundInfo", Json{{"avoid", avoid}, {"treasureMaps", list}});
    });
}

// A row qualifies only if each of its fragments is held in the needed number: needing 1 of each of
// three and holding 1, 1 and 0 leaves it out. The result holds plain table rows, not records.
Json TreasureModels::getCompoundList() {
    Json list = Json::array();
    for (const Json* row : TableMetaHelper::orderedRows("treasure")) {
        // A row without fragments is never compounded: listing it would keep the prompt lit.
        const Json items = common::parseRewardItems(row->value("patch", Json()));
        if (!items.is_array() || items.empty()) continue;
        const bool all = std::all_of(items.begin(), items.end(), [](const Json& item) {
            return FragmentModels::held(item["id"]) >= num(item, "count");
        });
        if (all) list.push_back(*row);
    }
    return list;
}

// No reply handler is passed, so this call itself changes no record and raises no event.
void TreasureModels::compound(const Json& treasureId) {
    ModelReply::send(kTag, "TREASURE.compound", {{"baseTreasureMapId", treasureId}});
}

// Gathers players and NPC teams in one list, marked by `type` 1 and 2. Both groups take their
// ratio from the same row of the fragment, but from different columns.
void TreasureModels::getLootInfo(const Json& fragmentId, const Json& treasureId) {
    static const std::string service = "TREASURE.lootTreasure";
    ModelReply::send(kTag, service, {{"baseOutfitId", fragmentId}, {"baseTreasureMapId", treasureId}},
                     [fragmentId](const Json& error, const Json& reply) {
                         if (ModelReply::failed(error)) return;
                         const auto ratio =
                             TableMetaHelper::getRowByField("treasure_patch_ratio", fragmentId, "outfit_id");
                         // Without the row no target could be given a ratio, so the reply is
                         // refused as a whole before a list is built.
                         if (!ratio)
                             throw Error("fragment id not found: " + idKey(fragmentId).value_or(fragmentId.dump()));
                         Json targets = Json::array();
                         for (const Json& player : ModelReply::list(reply, service, "infoList")) {
                             const Json& look = required(player, service, "mRoleBaseId");
                             const Json* row = GuardTables::row("mercenary", look);
                             // The mercenary row is only the base: the player's own id, name,
                             // level and combat are written over it. With no row the target has
                             // just the fields set here.
                             Json target = row ? *row : Json::object();
                             target["type"] = 1;
                             target["id"] = required(player, service, "role.id");
                             target["name"] = required(player, service, "role.name");
                             target["level"] = required(player, service, "role.level");
                             target["combat"] = required(player, service, "role.combat");
                             target["fragmentRatio"] = ratio->value("role_ratio", Json());
                             targets.push_back(std::move(target));
                         }
                         for (const Json& team : ModelReply::list(reply, service, "npcList")) {
                             const Json& id = required(team, service, "id");
                             const auto record = NpcTeamModels::find(id);
                             Json target = record->ownFields();
                             target["type"] = 2;
                             target["id"] = id;
                             target["fragmentRatio"] = ratio->value("npc_ratio", Json());
                             targets.push_back(std::move(target));
                         }
                         store()->emit("gotLootInfo", targets);
                     });
}

// Keeps the parameters before sending, so the overload without arguments can send the same fight
// again. A new target replaces the kept one.
void TreasureModels::fight(const Json& targetId, int type, const Json& fragmentId) {
    fightParams() = {{"tId", targetId}, {"type", type}, {"baseOutfitId", fragmentId}};
    fight();
}

void TreasureModels::fight() {
    if (!fightParams().is_object()) {
        printLog(kTag, "no loot target kept: TREASURE.fight is not sent");
        return;
    }
    ModelReply::send(kTag, "TREASURE.fight", fightParams(), [](const Json& error, const Json& reply) {
        if (ModelReply::failed(error)) {
            store()->trigger("fightResponseError");
            return;
        }
        // Only message 1 raises the success event; a reply with any other message raises nothing
        // here.
        if (ModelReply::numberOr(reply.value("message", Json())) == 1) store()->trigger("lootSuccess");
    });
}

void TreasureModels::avoidFight() {
    static const std::string service = "TREASURE.userAvoid";
    ModelReply::send(kTag, service, Json::object(), [](const Json& error, const Json& reply) {
        if (ModelReply::failed(error)) return;
        const Json avoid = avoidOf(reply, service);
        store()->emit("avoidedFight", avoid);
    });
}

void TreasureModels::sell(const std::vector<Json>& ids) {
    sellBag(kTag, 2, ids);
}

// The level must be set before the rebuild, which reads it from the record, and the save comes
// last so that it covers both. `strongExp` and `exp` are not touched; strong sets them beforehand.
void TreasureModels::setStrongNum(double level) {
    set("strongNum", ModelReply::numberJson(level));
    rebuildBuffAttrs();
    save();
}

// Follows the same order as setStrongNum: count, rebuilt bonuses, save.
void TreasureModels::setRefineNum(double count) {
    set("refineNum", ModelReply::numberJson(count));
    rebuildRefineAttrs();
    save();
}

// The values are text for display; calculations such as getUpInfo read `buffAttrs` directly.
Json TreasureModels::getAttrs() const {
    return shown(field("buffAttrs").is_array() ? field("buffAttrs") : Json::array());
}

// Entries are joined by two spaces, as in "Attack+150  Defence+5%". `name` stands in when
// `display_name` is not a string, and no entries give an empty string.
std::string TreasureModels::getAttrStr() const {
    std::string text;
    for (const Json& entry : getAttrs()) {
        if (!text.empty()) text += "  ";
        const Json& name = entry.value("display_name", Json());
        const Json& value = entry["value"];
        text += (name.is_string() ? name.get<std::string>() : entry.value("name", std::string())) + "+" +
                (value.is_string() ? value.get<std::string>() : numberText(ModelReply::numberOr(value)));
    }
    return text;
}

// Adds up the enhance bonuses, the refine bonuses and the `lock1` entries already reached. At
// level 10, locks of 5 and 10 count and a lock of 15 does not.
Json TreasureModels::getUpInfo(int kind) const {
    Json entries = Json::array();
    for (const char* name : {"buffAttrs", "refineAttrs"})
        if (field(name).is_array())
            for (const Json& entry : field(name)) entries.push_back(entry);
    const double level = num(*this, "strongNum");
    for (const Json& entry : AttrCache::entries(field("lock1")))
        if (num(entry, "lock") <= level) entries.push_back(entry);
    return kind == 1 ? common::getAttrsUpInfo(entries) : common::getAttrsMultInfo(entries);
}

// Returns all `lock1` entries, reached or not, with a flag. The test is the exact opposite of the
// one in getUpInfo, so an entry shown as unlocked is also one that counts.
Json TreasureModels::getLockedAttrs() const {
    Json entries = shown(AttrCache::entries(field("lock1")));
    const double level = num(*this, "strongNum");
    for (auto& entry : entries) entry["locked"] = num(entry, "lock") > level;
    return entries;
}

Json TreasureModels::getRefineAttrs() const {
    if (field("refine_attr").is_null() || !field("refineAttrs").is_array()) return Json::array();
    return field("refineAttrs");
}

// Each refine adds the same amount, so the column itself is the next gain. The values stay
// numbers, and at the refine limit the list is empty.
Json TreasureModels::getNextRefineAttrs() const {
    if (num(*this, "refineNum") >= MAX_REFINE_TIMES) return Json::array();
    return AttrCache::entries(field("refine_attr"));
}

// One more level adds exactly the `strong_attr` column, given here as display text; at the top
// level there is nothing to add.
Json TreasureModels::getNextStrongUpAttrs() const {
    if (num(*this, "strongNum") >= MAX_STRONG_LV) return Json::array();
    return shown(AttrCache::entries(field("strong_attr")));
}

// Subtracts neighbouring cumulative totals. If level 0 ends at 100 and level 1 at 250, a treasure
// at level 1 gets (150, 100). Level 0 has no row below it, so its start is 0.
std::optional<std::pair<double, double>> TreasureModels::getNextStrongUpConsume() const {
    const double level = num(*this, "strongNum");
    if (level >= MAX_STRONG_LV) return std::nullopt;
    const double quality = num(*this, "quality");
    const double base = level == 0 ? 0 : consume(level - 1, quality);
    return std::make_pair(consume(level, quality) - base, base);
}

// A forecast that leaves the record unchanged. With totals of 100, 250 and 450, a treasure at
// level 1 with 120 experience that gains 150 reaches 270: it passes 250 but not 450, so it gains
// one level.
std::pair<Json, int> TreasureModels::getStrongUpEarnings(double gained) const {
    const double from = num(*this, "strongNum");
    const double reached = num(*this, "strongExp") + gained;
    const double quality = num(*this, "quality");
    double n = from;
    // The top level is never passed, so its row is never read.
    while (n < MAX_STRONG_LV && reached >= consume(n, quality)) ++n;
    const int levels = static_cast<int>(n - from);
    // Scaling has to precede shown, which turns the values into text. With no level gained the
    // entries are still returned, scaled by 0.
    return {shown(scaled(AttrCache::entries(field("strong_attr")), levels)), levels};
}

// Looks for the `refine` row of this treasure whose `lv` is one above the present count: after 2
// refines it is the row with `lv` 3. Without such a row the result has an empty item list.
Json TreasureModels::getRefineConsumption() const {
    const Json configId = field("baseOutfit.id");
    const double next = num(*this, "refineNum") + 1;
    Json reward = {{"items", Json::array()}};
    for (const Json* row : TableMetaHelper::orderedRows("refine")) {
        if (!sameKey(row->value("treasure", Json()), configId) || num(*row, "lv") != next) continue;
        reward = common::parseReward(row->value("silver", Json()));
        if (!reward.is_object()) reward = {{"items", Json::array()}};
        break;
    }
    const Json self = id();
    for (Json& item : reward["items"]) {
        const std::string kind = common::getTypeByConfigId(item["id"]);
        // Kinds other than the two below keep 0, and so does "nature" while that bag has no store.
        double own = 0;
        if (kind == "nature" && NatureModels::store()) {
            own = NatureModels::getOutfitCount(item["id"]);
        } else if (kind == "treasure") {
            // Worn copies and the treasure being refined are not counted as material: of three
            // equal copies, one worn and one being refined, the answer is 1.
            own = static_cast<double>(select([&](const TreasureModels& t) {
                                          return isFree(t) && !sameKey(t.id(), self) &&
                                                 sameKey(t.field("baseOutfit.id"), item["id"]);
                                      }).size());
        }
        item["ownCount"] = ModelReply::numberJson(own);
    }
    return reward;
}

// No relation gives null rather than an empty array. Otherwise "12:30#15:31" yields two pairs,
// each a mercenary row and a relation row; a malformed entry or an unknown id throws instead of
// being skipped.
Json TreasureModels::getRelationInfo() const {
    const Json& relation = field("relation");
    if (!relation.is_string() || relation.get<std::string>().empty()) return Json();
    const std::string self = idKey(field("baseOutfit.id")).value_or("?");
    Json list = Json::array();
    for (const auto& entry : common::splitList(relation.get<std::string>(), "#")) {
        const auto parts = common::string2NumberList(Json(entry), ":");
        if (parts.size() < 2) throw Error("treasure " + self + ": bad relation entry " + entry);
        const Json* guard = GuardTables::row("mercenary", parts[0]);
        if (!guard) throw Error("mercenary id not found in mercenary: " + numberText(parts[0]) + "," + self);
        const Json* link = GuardTables::row("mercenary_relation", parts[1]);
        if (!link) throw Error("relation id not found in mercenary_relation: " + numberText(parts[1]) + "," + self);
        list.push_back({{"mercenary", *guard}, {"relation", *link}});
    }
    return list;
}

// Candidates must be free, have `eaten` 1, be another treasure than this one, and be of its own
// kind or the matching fodder kind.
TreasureModels::List TreasureModels::getFodders() const {
    std::map<double, double> silver;
    const Json& coin = GameConfig::shared().value("TREASURE_STRONG_COIN");
    for (const auto& entry : common::splitList(coin.is_string() ? coin.get<std::string>() : "", "#")) {
        const auto parts = common::string2NumberList(Json(entry), ":");
        if (parts.size() >= 2) silver[parts[0]] = parts[1];
    }
    // The price per point of experience follows the quality of the treasure that eats, not that of
    // the fodder. With "1:10#2:20", quality 2 and a fodder worth 50, the cost is 1000. A quality
    // missing from the setting costs 0.
    const double price = silver.count(num(*this, "quality")) ? silver[num(*this, "quality")] : 0;
    const double kind = num(*this, "base_outfit_type");
    // The -1 means that this kind has no separate fodder kind, leaving only its own kind to match.
    const double fodderKind = kind == 6 ? 18 : kind == 7 ? 19 : -1;
    const Json self = id();
    List fodders = select([&](const TreasureModels& t) {
        const double k = num(t, "base_outfit_type");
        return !sameKey(t.id(), self) && num(t, "eaten") == 1 && isFree(t) && (k == kind || k == fodderKind);
    });
    // The amount is worked out for this treasure, so call getFodders again before showing the
    // costs for another one.
    for (const auto& fodder : fodders) fodder->set("consumeCoin", ModelReply::numberJson(price * num(*fodder, "exp")));
    return fodders;
}

// Eaten experience raises the price one for one: a `sale_price` of 500 with 40 eaten gives 540.
double TreasureModels::getSalePrice() const {
    return num(*this, "strongExp") + num(*this, "sale_price");
}

// Null when the treasure is not worn or the line-up has no store, so callers must test the result.
RecordPtr TreasureModels::getGuard() const {
    if (isFree(*this) || !EmbattleModels::store()) return nullptr;
    return EmbattleModels::getGuardByIndex(field("position"));
}

Json TreasureModels::getGuardName() const {
    const auto guard = getGuard();
    return guard ? guard->field("name") : Json();
}

// The cast is unchecked: getGuard has to keep returning GuardModels records for this to hold.
void TreasureModels::reCalcWearer() const {
    if (const auto guard = getGuard()) std::static_pointer_cast<GuardModels>(guard)->reCalc();
}

// The callback holds a shared pointer to this record, so it still exists when the reply comes. A
// failed request leaves it unchanged.
void TreasureModels::strong(const std::vector<Json>& ids) {
    const Ptr self = std::static_pointer_cast<TreasureModels>(this->self());
    static const std::string service = "TREASURE.strongTreasure";
    ModelReply::send(kTag, service, {{"outfitId", id()}, {"ids", ids}}, [self](const Json& error, const Json& reply) {
        if (ModelReply::failed(error)) return;
        const double exp = ModelReply::number(reply, service, "strongExp");
        const double level = ModelReply::number(reply, service, "strongNum");
        Music::play("eat");
        const Json* row = GuardTables::row("treasure", self->field("baseOutfit.id"));
        self->set("strongExp", ModelReply::numberJson(exp));
        // What it gives when eaten follows what it has eaten.
        self->set("exp", ModelReply::numberJson((row ? num(*row, "exp") : 0) + exp));
        // Comes after both experience fields, so the save inside stores them together with the
        // level and the rebuilt bonuses.
        self->setStrongNum(level);
        // Last, because the wearer has to be recalculated from the new bonuses.
        self->reCalcWearer();
    });
}

// Works like strong, but only the refine count and its bonuses change. The count comes from the
// reply and is not raised locally.
void TreasureModels::refine() {
    const Ptr self = std::static_pointer_cast<TreasureModels>(this->self());
    static const std::string service = "TREASURE.refineTreasure";
    ModelReply::send(kTag, service, {{"outfitId", id()}}, [self](const Json& error, const Json& reply) {
        if (ModelReply::failed(error)) return;
        const double count = ModelReply::number(reply, service, "refineNum");
        Music::play("eat");
        self->setRefineNum(count);
        self->reCalcWearer();
    });
}

}  // namespace qz
