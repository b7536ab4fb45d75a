/*
 * Keeps the arena standing and the prestige exchange in step with the server: requests go out
 * through ModelRequest, and their replies update the shared State or the records before an event
 * is raised. A table row travels through exchangeRows, which works out the limits left, into
 * refresh, and ctor adds the displayed reward and the lock. The lock depends on the current role's
 * prestige, so load sets that before it refreshes the records. load and challengeRole raise their
 * events on the store, exchange on the record itself.
 */
#include "models/ArenaModels.h"

#include "data/Common.h"
#include "data/ModelRegistry.h"
#include "data/TableMetaHelper.h"
#include "lib/Log.h"
#include "lib/StoreRegistry.h"
#include "lib/Utils.h"
#include "models/ModelRequest.h"
#include "models/NpcTeamModels.h"
#include "models/RoleModels.h"

namespace qz {

namespace {

// One instance serves the whole class; reset replaces it with a fresh one, which also forgets a
// stored challenge.
struct State {
    Json roleInfo = Json::object();
    Json fightParams;  // null until a challenge stored one
};

State& state() {
    static State s;
    return s;
}

constexpr auto number = &ModelRequest::number;

void raise(std::string_view name, const Args& args = {}) {
    ArenaModels::store()->trigger(name, args);
}

// Without a current role the prestige counts as 0, so isLocked then locks any row with a positive
// price.
double rolePrestige() {
    const auto role = RoleModels::curRole();
    return role ? number(role->field("prestige")) : 0;
}

// The goods of an exchange row as a display record of their kind, or the plain reward item.
Json displayReward(const Json& row) {
    const Json items = common::parseRewardItems(row.value("award", Json()));
    // Null tells the caller that the award could not be read or holds no goods. Further items of
    // the award are not looked at.
    if (!items.is_array() || items.empty()) return nullptr;
    Json item = items[0];
    const Json id = item.value("id", Json());
    const std::string kind = common::getTypeByConfigId(id);
    const ModelHooks* hooks = kind == "none" ? nullptr : ModelRegistry::find(kind);
    // A kind without a registered record maker falls back to the plain item, so the row still has
    // something to show.
    if (!hooks || !hooks->makeShowRecord) {
        if (kind != "none") printLog("ARENA", "the models of %s are not available yet", kind);
        printError("the models of reward not found:%s, %s", logText(id), logText(item.value("name", Json(""))));
        return item;
    }
    Json fields = item;
    // The record maker gets the goods' id under a key that depends on the kind; "type" is
    // overwritten with that kind afterwards.
    fields[kind == "mercenary" ? "baseMercenary.id" : "baseOutfit.id"] = id;
    const RecordPtr record = hooks->makeShowRecord(fields, kind);
    Json shown = record ? record->attributes() : fields;
    shown["type"] = kind;
    return shown;
}

// A rival or a top-list entry of the reply.
Json standing(const Json& element, bool rival) {
    Json entry;
    // A non-null "baseNpcId" marks a line-up from the tables; anything else is read as a player,
    // whose name, level and combat come from flat keys with a dot in them, such as "role.name".
    if (element.contains("baseNpcId") && !element["baseNpcId"].is_null()) {
        // The non-player line-up's own record, shown at its arena level.
        entry = NpcTeamModels::find(element["baseNpcId"])->attributes();
        entry["level"] = entry.value("level_arena", Json());
        entry["baseNpcId"] = element["baseNpcId"];
    } else {
        // An unknown base id starts from an empty record, so the entry still carries the player's
        // name, level and ranking.
        entry = TableMetaHelper::getRow("mercenary", element.value("baseId", Json())).value_or(Json::object());
        entry["name"] = element.value("role.name", Json());
        entry["level"] = element.value("role.level", Json());
        entry["combat"] = element.value("role.combat", Json());
        if (rival) {
            const auto role = RoleModels::curRole();
            // Set for players among the rivals alone. load reads it with a default of false, so
            // line-ups and top-list entries need no such field.
            entry["isMe"] = role && number(role->id()) == number(element.value("role.id", Json()));
        } else {
            entry["role.id"] = element.value("role.id", Json());
        }
    }
    entry["ranking"] = element.value("ranking", Json());
    entry["rewards"] = ArenaModels::getRankingRewards(entry["ranking"]);
    return entry;
}

Json standings(const Json& reply, const char* field, bool rival) {
    Json out = Json::array();
    const Json list = reply.value(field, Json());
    // A missing list is normal and gives an empty array silently; a value of another type is
    // logged and gives the same.
    if (list.is_null()) return out;
    if (!list.is_array()) {
        printError("ARENA.enter: %s is no list", field);
        return out;
    }
    for (const auto& element : list) {
        if (!element.is_object()) {
            printError("ARENA.enter: %s entry skipped: %s", field, element.dump());
            continue;
        }
        out.push_back(standing(element, rival));
    }
    return out;
}

// Subtracts the `num` of every bought entry of the row from the limit column.
void subtractBought(Json& row, const char* column, const Json& bought) {
    // Several entries with the same id add up: a limit of 5 with bought entries of 2 and 1 leaves
    // 3 and then 2. The result may fall below 0, which isLocked treats like 0.
    double left = number(row[column]);
    for (const auto& entry : bought)
        if (entry.is_object() && number(entry.value("id", Json())) == number(row["id"]))
            left -= number(entry.value("num", Json(0)));
    row[column] = left;
}

}  // namespace

// "lock" and "reward" are no columns of the table but fields that ctor adds, so they are declared
// next to the table's own keys. The callback given to the registry clears both the records and the
// shared State.
StoreRef<ArenaModels> ArenaModels::setup() {
    auto attributes = TableMetaHelper::getKeys("arena_trade");
    attributes.push_back("lock");
    attributes.push_back("reward");
    auto ref = Model<ArenaModels>::setup(kClassName, attributes);
    StoreRegistry::registerStore(kClassName, [] {
        ArenaModels::destroyAll();
        ArenaModels::reset();
    });
    return ref;
}

void ArenaModels::reset() {
    state() = {};
}

const Json& ArenaModels::roleInfo() {
    return state().roleInfo;
}
const Json& ArenaModels::fightParams() {
    return state().fightParams;
}

// Both ends of a band belong to it, and the first band that fits wins: a band from 4 to 10 covers
// rankings 4 and 10. A ranking that is no number, as for an unranked player, gives null.
Json ArenaModels::getRankingRewards(const Json& ranking) {
    if (!ranking.is_number()) return nullptr;
    const double r = number(ranking);
    for (const Json* row : TableMetaHelper::orderedRows("arena"))
        if (number((*row)["start_rank"]) <= r && r <= number((*row)["end_rank"]))
            return common::parseReward(row->value("reward", Json()));
    return nullptr;
}

Json ArenaModels::exchangeRows(const Json& reply) {
    Json rows = Json::array();
    const Json life = reply.value("lifeBuyInfoList", Json());
    const Json day = reply.value("dayBuyInfoList", Json());
    // Every row, in ascending id: a gap in the ids drops nothing.
    for (const Json* source : TableMetaHelper::orderedRows("arena_trade")) {
        // A copy, so that subtracting purchases leaves the table's own row at its full limit.
        Json row = *source;
        // A row with both limits has its lifetime limit reduced when the reply brings that list;
        // exchange gives "life_times" the same precedence.
        if (row.contains("life_times") && life.is_array()) {
            subtractBought(row, "life_times", life);
        } else if (row.contains("day_times") && day.is_array()) {
            subtractBought(row, "day_times", day);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void ArenaModels::load() {
    // Cleared before the request goes out, so after a failed reply no ranking from an earlier
    // visit remains.
    state().roleInfo = Json::object();
    ModelRequest::send("ARENA.enter", Json::object(), [](const Json& error, const Json& reply) {
        if (ModelRequest::failed(error)) return;
        // Must come before the refresh below: isLocked compares prices with the role's prestige,
        // and the old amount would give wrong locks.
        if (const auto role = RoleModels::curRole(); role && reply.contains("role.prestige")) {
            role->set("prestige", reply["role.prestige"]);
            role->save();
        }
        const Json rivals = standings(reply, "infoList", true);
        // The player's own ranking is picked out of the rivals; it also serves as the fallback
        // when the reply has no "ranking" of its own.
        for (const auto& rival : rivals)
            if (rival.value("isMe", false)) state().roleInfo["ranking"] = rival["ranking"];
        const Json peakers = standings(reply, "topList", false);
        const Json ranking = reply.contains("ranking") ? reply["ranking"] : state().roleInfo.value("ranking", Json());
        const Json awards = exchangeRows(reply);
        ArenaModels::refresh(awards, {{"clear", true}});
        const Json data = {{"ranking", ranking},
                           {"surplusTime", reply.value("surplusTime", Json())},
                           {"rivals", rivals},
                           {"peakers", peakers},
                           {"awards", awards}};
        // Raised last, so listeners find the role, the ranking and the records already updated.
        raise("loaded", Args{std::any(data)});
    });
}

// The parameters stay stored after sending, so a later call without a ranking repeats the same
// challenge.
void ArenaModels::challengeRole(std::optional<Json> ranking) {
    if (ranking) state().fightParams = {{"ranking", *ranking}};
    if (state().fightParams.is_null()) {
        printLog("ARENA", "no challenge stored: nothing sent");
        return;
    }
    ModelRequest::send("ARENA.challengeRole", state().fightParams, [](const Json& error, const Json& reply) {
        if (ModelRequest::failed(error)) {
            raise("fightResponseError");
            return;
        }
        Json& info = state().roleInfo;
        // The old ranking is saved before it is overwritten, so listeners can compare: going from
        // 12 to 9 leaves prevRanking 12 and ranking 9. A failed request leaves both as they were.
        info["prevRanking"] = info.value("ranking", Json());
        info["ranking"] = reply.value("ranking", Json());
        raise("challenged", Args{std::any(info["ranking"])});
    });
}

// A price equal to the prestige is still affordable. A missing price counts as 0, and a missing
// limit column means no limit.
bool ArenaModels::isLocked(const Json& row) {
    return number(row.value("price", Json(0))) > rolePrestige() ||
           (row.contains("life_times") && number(row["life_times"]) <= 0) ||
           (row.contains("day_times") && number(row["day_times"]) <= 0);
}

void ArenaModels::ctor(const Json& fields) {
    // Made from a table row: the goods, their intro when the row has none, and the lock.
    if (!fields.is_object() || !fields.contains("award") || fields.contains("reward")) {
        Record::ctor(fields);
        return;
    }
    Json row = fields;
    row["reward"] = displayReward(row);
    // Needs the reward set just above; an intro of the row's own takes precedence.
    if (!row.contains("intro") && row["reward"].is_object() && row["reward"].contains("intro"))
        row["intro"] = row["reward"]["intro"];
    row["lock"] = isLocked(row);
    Record::ctor(row);
}

void ArenaModels::exchange(int count) {
    // The reply handler holds the record by shared pointer, so it stays alive until the reply even
    // if the store drops it.
    const auto record = std::static_pointer_cast<ArenaModels>(self());
    ModelRequest::send("ARENA.exchangeNature", {{"baseShopId", id()}, {"count", count}},
                       [record, count](const Json& error, const Json&) {
                           if (ModelRequest::failed(error)) return;
                           if (record->lookup("life_times")) {
                               record->set("life_times", number(record->field("life_times")) - count);
                           } else if (record->lookup("day_times")) {
                               record->set("day_times", number(record->field("day_times")) - count);
                           }
                           // Computed after the limit is lowered: buying 1 with 1 left gives 0,
                           // which locks the record. The prestige compared is what the role holds
                           // when the reply arrives.
                           record->set("lock", isLocked(record->attributes()));
                           record->save();
                           record->trigger("exchanged");
                       });
}

}  // namespace qz
