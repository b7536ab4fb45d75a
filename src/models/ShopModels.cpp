/*
 * Combines the "shop" table with the server's purchase counts into records, and tracks VIP
 * progress and the first-payment gift. load starts the listener and the requests; the openShopUI
 * reply rebuilds the records, while the highest VIP level comes straight from the "vip" table.
 * Replies and pushes update one shared state, and many of them raise store events. The account's
 * level and experience are read from the current app's user each time, so they are not duplicated
 * in that state.
 */
#include "models/ShopModels.h"

#include <algorithm>

#include "data/Common.h"
#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/Log.h"
#include "lib/StoreRegistry.h"
#include "lib/Utils.h"
#include "models/ModelRequest.h"
#include "sdk/ClientInfo.h"

namespace qz {

namespace {

// firstPayStatus stays null until a first-payment reply or a VIP push fills it, which is why its
// users test is_object before reading a key.
struct State {
    int maxVIPLv = 0;
    Json firstPayAward;
    Json firstPayStatus;
    ModelRequest::Listener vipPush;
};

State& state() {
    static State s;
    return s;
}

constexpr auto number = &ModelRequest::number;

void raise(std::string_view name, const Args& args = {}) {
    ShopModels::store()->trigger(name, args);
}

// Null when there is no current app; the callers then skip the update or count level and
// experience as 0.
RecordPtr account() {
    const auto app = App::current();
    return app ? app->user() : nullptr;
}

// The first award entry's config id of a row, or null.
Json goodsId(const Json& row) {
    const Json items = common::parseRewardItems(row.value("award", Json()));
    return items.is_array() && !items.empty() ? items[0].value("id", Json()) : Json();
}

// Saves the new level and experience on the user before raising events, so a "VIPLvup" handler
// that reads the account finds the new values.
void onVipPush(const Json& record) {
    if (const auto user = account()) {
        user->set("vipLv", record.value("vipLv", Json()));
        user->set("vipExp", record.value("vipExp", Json()));
        user->save();
    }
    Json& status = state().firstPayStatus;
    // "firstPay" is raised just when "paid" turns from false to true. A status that is still null
    // counts as unpaid, so a push that comes before the viewFirstPayGift reply raises it too.
    if (!status.is_object() || !status.value("paid", false)) {
        if (!status.is_object()) status = {{"paid", false}, {"got", false}};
        status["paid"] = true;
        raise("firstPay");
    }
    raise("VIPLvup", Args{std::any(record)});
}

}  // namespace

StoreRef<ShopModels> ShopModels::setup() {
    auto attributes = TableMetaHelper::getKeys("shop");
    attributes.push_back("num");
    auto ref = Model<ShopModels>::setup(kClassName, attributes);
    StoreRegistry::registerStore(kClassName, [] {
        ShopModels::destroyAll();
        ShopModels::reset();
    });
    return ref;
}

void ShopModels::reset() {
    // The listener handle lives in the state, so it has to be stopped before the state is
    // overwritten.
    ModelRequest::stop(state().vipPush);
    state() = {};
}

int ShopModels::maxVIPLv() {
    return state().maxVIPLv;
}
const Json& ShopModels::firstPayAward() {
    return state().firstPayAward;
}
const Json& ShopModels::firstPayStatus() {
    return state().firstPayStatus;
}

double ShopModels::accountVipLv() {
    const auto user = account();
    return user ? number(user->field("vipLv")) : 0;
}

double ShopModels::vipExpOf(double level) {
    // getVIPNextLvConsumption asks for levels one or two below the top, which can be negative;
    // those count as 0 without a look-up.
    if (level < 0) return 0;
    const auto row = TableMetaHelper::getRow("vip", Json(level), "vip_lv");
    return row ? number(row->value("vipExp", Json(0))) : 0;
}

// With times "1:5#2:10" and level 2, the text splits into "1:5" and "2:10"; the second entry
// matches and gives 10. Level 3 matches neither and gives no value, as does a times value that is
// not text. The level must match exactly: a lower level's entry does not carry over.
std::optional<double> ShopModels::limitFor(const Json& times, double vipLevel, std::string_view table,
                                           const Json& row) {
    if (!times.is_string()) return std::nullopt;
    for (const auto& entry : common::splitList(times.get<std::string>(), "#")) {
        const auto fields = common::splitList(entry, ":");
        // An entry without exactly two fields leaves both values empty, so the one test below
        // catches a wrong shape as well as unreadable numbers.
        const auto level = fields.size() == 2 ? TableMetaHelper::numberOf(Json(fields[0])) : std::nullopt;
        const auto count = fields.size() == 2 ? TableMetaHelper::numberOf(Json(fields[1])) : std::nullopt;
        if (!level || !count) {
            printError("table %s row %s: times entry \"%s\" is not level:count", table, row.dump(), entry);
            continue;
        }
        if (*level == vipLevel) return count;
    }
    return std::nullopt;
}

void ShopModels::load() {
    ModelRequest::listen(state().vipPush, "VIP.callFromServer100", [](BaseClass&, const Json& r) { onVipPush(r); });
    ModelRequest::send("MALL.openShopUI", Json::object(), [](const Json& error, const Json& reply) {
        if (ModelRequest::failed(error)) {
            raise("load_error", Args{std::any(error)});
            return;
        }
        Json bought = Json::object();
        const Json info = reply.value("infoList", Json());
        if (!info.is_null() && !info.is_array()) printError("MALL.openShopUI: infoList is no list");
        if (info.is_array()) {
            for (const auto& entry : info) {
                if (!entry.is_object() || !entry.contains("baseShopId")) {
                    printError("MALL.openShopUI: entry without baseShopId skipped: %s", entry.dump());
                    continue;
                }
                // Keyed by the text form of the id, so the look-up by row id below matches. If an
                // id occurs twice, the later entry wins.
                bought[TableMetaHelper::keyOf(number(entry["baseShopId"]))] = entry.value("num", Json(0));
            }
        }
        Json rows = Json::array();
        for (auto row : TableMetaHelper::getRows("shop")) {
            const std::string key = TableMetaHelper::keyOf(number(row["id"]));
            // Goods the server does not mention count as not bought.
            row["num"] = bought.contains(key) ? bought[key] : Json(0);
            // The quality comes from the "nature" row of the first award item. With no such item
            // or row, the row keeps the quality it has.
            if (const auto nature = TableMetaHelper::getRow("nature", goodsId(row));
                nature && nature->contains("quality"))
                row["quality"] = (*nature)["quality"];
            rows.push_back(std::move(row));
        }
        ShopModels::refresh(rows, {{"clear", true}});
    });
    // Runs outside the reply handler, so maxVIPLv does not depend on the request succeeding. An
    // empty table gives 0.
    int highest = 0;
    for (const Json* row : TableMetaHelper::orderedRows("vip"))
        highest = std::max(highest, static_cast<int>(number((*row)["vip_lv"])));
    state().maxVIPLv = highest;
    viewFirstPayGift();
}

void ShopModels::enterVIPRoom() {
    ModelRequest::send("VIP.openVip", Json::object(), [](const Json& error, const Json&) {
        if (ModelRequest::failed(error)) return;
        Json introList = Json::array();
        for (const Json* row : TableMetaHelper::orderedRows("vip")) {
            // The level is the index in introList, and gaps are padded with null. Levels 1 and 3
            // alone give [null, level 1, null, level 3], so readers must expect null entries.
            const auto at = static_cast<std::size_t>(std::max(0.0, number((*row)["vip_lv"])));
            while (introList.size() <= at) introList.push_back(nullptr);
            introList[at] = {{"lv", (*row)["vip_lv"]},
                             {"desc", row->contains("vipDes") ? (*row)["vipDes"] : Json("the designer is too lazy")}};
        }
        Json boutiqueList = Json::array();
        const std::string partner = ClientInfo::shared().channelName();
        for (auto row : TableMetaHelper::getRows("gold")) {
            // Keeps only the rows for this client's channel; a row without "partner" yields null,
            // which does not equal the channel text.
            if (row.value("partner", Json()) != Json(partner)) continue;
            row["intro"] = row.value("before_des", Json());
            boutiqueList.push_back(std::move(row));
        }
        raise("VIPIdentified", Args{std::any(Json{{"introList", introList}, {"boutiqueList", boutiqueList}})});
    });
}

// A level's vipExp is used as the total experience at which that level ends. With vipExp 10 for
// level 0 and 50 for level 1, a level 1 account with 30 experience has base 10 and next 50, giving
// {40, 20, 20}.
std::array<double, 3> ShopModels::getVIPNextLvConsumption() {
    const auto user = account();
    const double level = accountVipLv();
    const double exp = user ? number(user->field("vipExp")) : 0;
    const double top = state().maxVIPLv;
    // At the top level there is no next one, so the previous span is returned as completely filled
    // with 0 left to earn. While maxVIPLv is still 0, both look-ups are below level 0 and the
    // result is all zeros.
    if (top <= level) {
        const double span = vipExpOf(top - 1) - vipExpOf(top - 2);
        return {span, span, 0};
    }
    const double base = level == 0 ? 0 : vipExpOf(level - 1);
    const double next = vipExpOf(level);
    return {next - base, exp - base, next - exp};
}

Json ShopModels::getVIPGift(std::optional<double> level) {
    const double lv = level ? *level : accountVipLv();
    Json out = Json::array();
    for (const Json* row : TableMetaHelper::orderedRows("shop")) {
        if (number((*row)["shop_type"]) != 2 || number(row->value("need_vip", Json())) != lv) continue;
        const Json items = common::parseRewardItems(row->value("award", Json()));
        for (const auto& item : items.is_array() ? items : Json::array())
            if (number(item.value("id", Json())) != 1001) out.push_back(item);
        // Only the first pack for the level counts, even if all its items were filtered out.
        break;
    }
    return out;
}

void ShopModels::viewFirstPayGift() {
    ModelRequest::send("VIP.viewFirstPayGift", Json::object(), [](const Json& error, const Json& reply) {
        if (ModelRequest::failed(error)) return;
        state().firstPayAward = reply.value("award", Json());
        // One number carries both flags, read as bits 1 and 5; a missing status reads as 0.
        const auto bits = static_cast<std::int64_t>(number(reply.value("firstPayStatus", Json(0))));
        state().firstPayStatus = {{"paid", common::getBitOfNumber(bits, 1) == 1},
                                  {"got", common::getBitOfNumber(bits, 5) == 1}};
    });
}

void ShopModels::getFirstPayGift() {
    ModelRequest::send("VIP.getFirstPayGift", Json::object(), [](const Json& error, const Json& reply) {
        if (ModelRequest::failed(error)) return;
        // The gift can be collected before viewFirstPayGift has answered, and "got" needs an
        // object to be written into.
        if (!state().firstPayStatus.is_object()) state().firstPayStatus = {{"paid", false}, {"got", false}};
        state().firstPayStatus["got"] = true;
        raise("gotFirstPayGift", Args{std::any(reply.value("award", Json()))});
    });
}

ShopModels::List ShopModels::getGiftList() {
    return select([](const ShopModels& r) { return number(r.field("shop_type")) == 2; });
}

ShopModels::List ShopModels::getPropList() {
    return select([](const ShopModels& r) { return number(r.field("shop_type")) == 1; });
}

// Leaves the record's "num" alone; the count changes through setNum or the next load.
void ShopModels::buy(const Json& shopId, int count, Session::Reply callback) {
    ModelRequest::send("MALL.buyShopOutfit", {{"baseShopId", shopId}, {"num", count}}, std::move(callback));
}

void ShopModels::setNum(double count) {
    set("num", count);
    save();
}

// Gift packs take their limit from a plain number in "times", and have none to sell below
// "need_vip". Other goods use the "level:count" text: with "1:5#2:10", level 2 and num 3, the
// result is 10 - 3 = 7, and a level without an entry has limit 0.
double ShopModels::getCanBuyCount() const {
    const double level = accountVipLv();
    const Json& times = field("times");
    double limit = 0;
    if (number(field("shop_type")) == 2) {
        limit = number(field("need_vip")) <= level ? number(times) : 0;
    } else if (times.is_number() && number(times) == 0) {
        // Subtracting the units bought keeps this below zero: with num 4 the result is -5, still
        // read as no limit.
        limit = -1;
    } else {
        limit = limitFor(times, level, "shop", field("id")).value_or(0);
    }
    return limit - number(field("num"));
}

}  // namespace qz
