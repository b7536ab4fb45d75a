/*
 * Holds the astrology screen's state: counters, two star lists and one record per reward. fillData
 * spreads the opening reply over the setters, which store a value and then raise its event on the
 * store. Rewards take a second path: onGetReward builds the records from the list and a status bit
 * mask, and onReceiveAward later updates their status from a new mask, so it relies on the records
 * being there already. Both paths announce changes in the award prompt through
 * "onAwardPromptChange".
 */
#include "models/AstrologyModels.h"

#include "lib/Log.h"
#include "lib/StoreRegistry.h"
#include "lib/Utils.h"
#include "data/Common.h"
#include "models/ModelRequest.h"
#include "data/TableMetaHelper.h"

namespace qz {

namespace {

struct State {
    // Empty until the first count arrives, which lets setStarNum tell the first value from a
    // change.
    std::optional<double> starNum;
    Json fields = {{"astrologyNum", nullptr},    {"refreshNum", nullptr},         {"outfitNum", nullptr},
                   {"awardRefreshNum", nullptr}, {"starLeftList", Json::array()}, {"starRightList", Json::array()}};
};

State& state() {
    static State s;
    return s;
}

constexpr auto number = &ModelRequest::number;

void raise(std::string_view name, const Args& args = {}) {
    AstrologyModels::store()->trigger(name, args);
}

// The value is stored before the event, so a handler that reads counter() sees the new one. The
// event is raised even if the value did not change.
void setField(const char* name, const Json& value, const char* event) {
    state().fields[name] = value;
    raise(event, Args{std::any(value)});
}

// Integers keep their exact bit pattern: a negative one is reinterpreted, so -1 has all 64 bits
// set, and an unsigned one keeps bit 63. Other input goes through number(), loses its decimals and
// gives 0 unless positive.
std::uint64_t bitsOf(const Json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer()) return static_cast<std::uint64_t>(value.get<std::int64_t>());
    const double n = number(value);
    return n > 0 ? static_cast<std::uint64_t>(n) : 0;
}

}  // namespace

StoreRef<AstrologyModels> AstrologyModels::setup() {
    auto ref = Model<AstrologyModels>::setup(
        kClassName, {"id", "name", "icon", "quality", "baseOutfit.id", "status", "count", "star_num"});
    // The records and the shared State are cleared together, so the next session starts without a
    // known star count.
    StoreRegistry::registerStore(kClassName, [] {
        AstrologyModels::destroyAll();
        AstrologyModels::reset();
    });
    return ref;
}

void AstrologyModels::reset() {
    state() = {};
}
std::optional<double> AstrologyModels::starNum() {
    return state().starNum;
}
const Json& AstrologyModels::counter(const char* name) {
    // Returns a reference into the shared state, so its content changes with the next setter; copy
    // it to keep the old value.
    return state().fields[name];
}

// The bit at id + kClaimedBitOffset outranks the bit at id: with both set the status is 2, with
// the lower one alone 1, with neither 0.
int AstrologyModels::statusOf(std::uint64_t bits, int id) {
    // Shifting a 64-bit value by a negative amount or by 64 and more is undefined, so such
    // positions read as not set.
    auto bit = [bits](int n) { return n >= 0 && n < 64 && ((bits >> n) & 1u) != 0; };
    if (bit(id + kClaimedBitOffset)) return 2;
    return bit(id) ? 1 : 0;
}

void AstrologyModels::load() {
    ModelRequest::send("ASTROLOGY.openAstrology", Json::object(),
                       [](const Json& error, const Json& reply) { fillData(error, reply); });
}

void AstrologyModels::setStarNum(double n) {
    State& s = state();
    // The first count after start never prompts.
    if (s.starNum && *s.starNum != n) {
        const double old = *s.starNum;
        for (const Json* row : TableMetaHelper::orderedRows("astrology_reward")) {
            const double need = number((*row)["start_num"]);
            // True when this change crosses the threshold: with a need of 50, going from 40 to 50
            // prompts, while going from 50 to 60 does not. One crossed threshold is enough, hence
            // the break.
            if (old < need && need <= n) {
                raise("onAwardPromptChange", Args{std::any(1)});
                break;
            }
        }
    }
    // Stored after the prompt, so a handler of "onAwardPromptChange" raised above still reads the
    // old count from starNum().
    s.starNum = n;
    raise("onStarNumChange", Args{std::any(n)});
}

void AstrologyModels::setAstrologyNum(const Json& n) {
    setField("astrologyNum", n, "onAstrologyNumChange");
}
void AstrologyModels::setRefreshNum(const Json& n) {
    setField("refreshNum", n, "onRefreshNumChange");
}
void AstrologyModels::setOutfitNum(const Json& n) {
    setField("outfitNum", n, "onOutfitNumChange");
}
void AstrologyModels::setAwardRefreshNum(const Json& n) {
    // Null means the reply brought no new value: the stored one is kept, and the event still goes
    // out with it. The other setters would store the null.
    setField("awardRefreshNum", n.is_null() ? state().fields["awardRefreshNum"] : n, "onAwardRefreshNumChange");
}

Json AstrologyModels::stars(const Json& list, bool left) {
    Json out = Json::array();
    if (!list.is_array()) {
        printError("astrology: the star list is no list");
        return out;
    }
    for (const auto& entry : list) {
        const Json id = entry.is_object() ? entry.value("id", Json()) : Json();
        const auto row = TableMetaHelper::getRow("astrology", id);
        // A star without a table row is logged and left out, so the result can be shorter than the
        // reply's list.
        if (!row) {
            printError("row not found in \"astrology\":%s", logText(id));
            continue;
        }
        Json star = {{"id", id}, {"icon", row->value("icon", Json())}, {"name", row->value("name", Json())}};
        // Turned into a bool here because getIsEnabled reads it as one. Stars of the right list do
        // not get the field.
        if (left) star["isBright"] = number(entry.value("isBright", Json(0))) == 1;
        out.push_back(std::move(star));
    }
    return out;
}

void AstrologyModels::fillData(const Json& error, const Json& reply) {
    if (ModelRequest::failed(error)) {
        // A failed request raises this event alone; "fillData" and "refresh" do not follow.
        raise("load_error", Args{std::any(error)});
        return;
    }
    // Fields are taken over only when "message" is 1, and those the reply lacks keep their value.
    // The two closing events go out either way. As each setter raises its event at once, a handler
    // of an early one still sees the old values of the later fields.
    if (number(reply.value("message", Json())) == 1) {
        if (reply.contains("startNum")) setStarNum(number(reply["startNum"]));
        if (reply.contains("astrologyNum")) setAstrologyNum(reply["astrologyNum"]);
        if (reply.contains("refreshNum")) setRefreshNum(reply["refreshNum"]);
        if (reply.contains("outfitNum")) setOutfitNum(reply["outfitNum"]);
        if (reply.contains("startLeftList")) {
            state().fields["starLeftList"] = stars(reply["startLeftList"], true);
            raise("onStarLeftListChange");
        }
        if (reply.contains("startRightList")) {
            state().fields["starRightList"] = stars(reply["startRightList"], false);
            raise("onStarRightListChange");
        }
    }
    raise("fillData");
    raise("refresh");
}

void AstrologyModels::getAward() {
    ModelRequest::send("ASTROLOGY.getRewardList", {{"type", 0}},
                       [](const Json& error, const Json& reply) { onGetReward(error, reply); });
}

// Joins three sources into one record per reward: the reply for the goods, the table for the star
// count needed, and the mask for the status. The first item of an award stands for the whole.
void AstrologyModels::onGetReward(const Json& error, const Json& reply) {
    if (ModelRequest::failed(error)) return;
    setAwardRefreshNum(reply.value("refreshNum", Json()));
    const std::uint64_t bits = bitsOf(reply.value("rewardStatus", Json(0)));
    Json records = Json::array();
    int count = 0;
    const Json list = reply.value("rewardList", Json::array());
    // A list of the wrong type is treated as empty, so the records are still refreshed and the
    // prompt count is 0.
    for (const auto& entry : list.is_array() ? list : Json::array()) {
        if (!entry.is_object() || !entry.contains("id")) {
            printError("ASTROLOGY.getRewardList: reward without id skipped: %s", entry.dump());
            continue;
        }
        const int id = static_cast<int>(number(entry["id"]));
        const Json items = common::parseRewardItems(entry.value("award", Json()));
        const auto row = TableMetaHelper::getRow("astrology_reward", Json(id));
        // A reward that lacks readable goods or a table row is skipped before it is counted, so
        // the prompt matches the records made.
        if (!items.is_array() || items.empty() || !row) {
            printError("astrology_reward %d: the reward cannot be read", id);
            continue;
        }
        const Json& item = items[0];
        const Json configId = item.value("id", Json());
        const auto itemRow = TableMetaHelper::getRowById(configId);
        const int status = statusOf(bits, id);
        if (status == 1) ++count;
        // Goods without a table row of their own still get a record, with a null quality.
        records.push_back({{"id", id},
                           {"star_num", (*row)["start_num"]},
                           {"baseOutfit.id", configId},
                           {"name", TableMetaHelper::getNameByConfigId(configId)},
                           {"icon", TableMetaHelper::getIconByConfigId(configId)},
                           {"quality", itemRow ? itemRow->value("quality", Json()) : Json()},
                           {"count", item.value("count", Json())},
                           {"status", status}});
    }
    // Raised before the refresh, so a handler has to use the count it is given; the store still
    // holds the earlier records.
    raise("onAwardPromptChange", Args{std::any(count)});
    refresh(records, {{"clear", true}});
}

// Rewrites the status of the records already held and returns how many now have status 1. Without
// records it returns 0. A reply without "rewardStatus" reads as mask 0 and sets the status of all
// of them to 0.
int AstrologyModels::restatus(const Json& reply) {
    const std::uint64_t bits = bitsOf(reply.value("rewardStatus", Json(0)));
    int count = 0;
    for (const auto& reward : all()) {
        const int status = statusOf(bits, static_cast<int>(number(reward->id())));
        if (status == 1) ++count;
        reward->set("status", status);
        reward->save();
    }
    return count;
}

void AstrologyModels::onReceiveAward(const Json& error, const Json& reply) {
    if (ModelRequest::failed(error)) return;
    setAwardRefreshNum(reply.value("refreshNum", Json()));
    // The records are updated before either event, so handlers can read the new status from them.
    const int count = restatus(reply);
    raise("onReceiveAward");
    raise("onAwardPromptChange", Args{std::any(count)});
}

// A star is enabled while it is in the left list and not bright. The first entry with the id
// decides; an unknown id, or a list not yet filled, gives false.
bool AstrologyModels::getIsEnabled(const Json& starId) {
    for (const auto& star : state().fields["starLeftList"])
        if (number(star["id"]) == number(starId)) return !star.value("isBright", false);
    return false;
}

}  // namespace qz
