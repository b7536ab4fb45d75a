/*
 * Joins the server's secret shop offers with the "mystical_shop" rows and publishes the result as
 * the store's records. load copies the table into the shared state before it sends the request,
 * and the reply runs through fillData into fillList, which looks each offer up in that copy. The
 * copy must therefore be in place before offers arrive, or they are skipped as having no row. ctor
 * then derives "reward" from a record's "award".
 */
#include "models/SecretShopModels.h"

#include <algorithm>

#include "lib/Log.h"
#include "lib/StoreRegistry.h"
#include "lib/Utils.h"
#include "data/Common.h"
#include "models/ModelRequest.h"
#include "data/TableMetaHelper.h"

namespace qz {

namespace {

struct State {
    Json rows = Json::object();  // the "mystical_shop" rows taken at load, by row key
    Json surplusTime;
    std::optional<std::int64_t> tokenNum;
};

State& state() {
    static State s;
    return s;
}

constexpr auto number = &ModelRequest::number;

}  // namespace

StoreRef<SecretShopModels> SecretShopModels::setup() {
    auto attributes = TableMetaHelper::getKeys("mystical_shop");
    // These fields join the table's own columns because fillList and ctor write them into the
    // rows.
    for (const char* extra : {"quality", "isBuy", "baseOutfitId", "count", "icon", "reward"})
        attributes.push_back(extra);
    auto ref = Model<SecretShopModels>::setup(kClassName, attributes);
    StoreRegistry::registerStore(kClassName, [] {
        SecretShopModels::destroyAll();
        SecretShopModels::reset();
    });
    return ref;
}

void SecretShopModels::reset() {
    state() = {};
}
const Json& SecretShopModels::surplusTime() {
    return state().surplusTime;
}
std::optional<std::int64_t> SecretShopModels::tokenNum() {
    return state().tokenNum;
}

void SecretShopModels::load() {
    state().rows = TableMetaHelper::getData("mystical_shop");
    ModelRequest::send("MALL.openMysticalShop", Json::object(), [](const Json& error, const Json& reply) {
        if (!ModelRequest::failed(error)) fillData(reply);
    });
}

void SecretShopModels::setSurplusTime(const Json& seconds) {
    state().surplusTime = seconds;
}

void SecretShopModels::setTokenNum(std::int64_t count) {
    state().tokenNum = count;
    store()->emit("setTokenNum", count);
}

void SecretShopModels::fillData(const Json& reply) {
    setSurplusTime(reply.value("surplusTime", Json()));
    // A reply without "tokenNum" keeps the previous count and emits nothing, whereas a missing
    // "surplusTime" overwrites the stored one with null.
    if (reply.contains("tokenNum")) setTokenNum(static_cast<std::int64_t>(number(reply["tokenNum"])));
    if (reply.contains("infoList")) fillList(reply["infoList"]);
    if (reply.contains("outfitList")) fillList(reply["outfitList"]);
}

void SecretShopModels::fillList(const Json& offers) {
    if (!offers.is_array()) {
        printError("secret shop: the offer list is no list");
        return;
    }
    std::vector<Json> kept;
    for (const auto& offer : offers) {
        const Json id = offer.is_object() ? offer.value("id", Json()) : Json();
        // The rows are keyed by text, so the numeric id has to become the same text: 12.0 is
        // looked up as "12".
        const std::string key = TableMetaHelper::keyOf(number(id));
        if (id.is_null() || !state().rows.contains(key)) {
            printLog("SHOP", "secret shop offer without a row skipped: %s", offer.dump());
            continue;
        }
        // A copy, so the fields added below do not reach the rows held in the state.
        Json row = state().rows[key];
        row["isBuy"] = offer.value("isBuy", Json(0));
        const Json items = common::parseRewardItems(row.value("award", Json()));
        if (items.is_array() && !items.empty()) {
            // The first award item supplies the display fields. A field it lacks becomes null even
            // if the row had one; with no award items the row's own values stay.
            row["baseOutfitId"] = items[0].value("id", Json());
            for (const char* field : {"icon", "quality", "count"}) row[field] = items[0].value(field, Json());
        }
        kept.push_back(std::move(row));
    }
    // Compares ids as numbers, so 9 comes before 10.
    std::sort(kept.begin(), kept.end(), [](const Json& a, const Json& b) { return number(a["id"]) < number(b["id"]); });
    refresh(Json(kept), {{"clear", true}});
}

void SecretShopModels::ctor(const Json& fields) {
    // A "reward" that is already there is kept, so fields that carry one are not resolved again.
    if (!fields.is_object() || !fields.contains("award") || fields.contains("reward")) {
        Record::ctor(fields);
        return;
    }
    Json row = fields;
    const Json items = common::parseRewardItems(row["award"]);
    if (items.is_array() && !items.empty()) {
        const auto shown = common::getShowTypeInfoOfReward(items[0]);
        if (shown.record) {
            row["reward"] = shown.record->attributes();
            row["reward"]["type"] = shown.type;
        } else {
            printLog("SHOP", "the models of %s are not available yet", common::getTypeByConfigId(items[0]["id"]));
            printError("the models of reward not found:%s, %s", logText(items[0]["id"]),
                       logText(items[0].value("name", Json(""))));
            // Without a record for the item, the raw award item stands in, so "reward" is still
            // filled.
            row["reward"] = items[0];
        }
    }
    Record::ctor(row);
}

}  // namespace qz
