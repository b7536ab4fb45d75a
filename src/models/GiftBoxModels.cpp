/*
 * Keeps one record for each treasure box and answers how many may still be bought. load creates
 * the records with zero counts, so it has to come before the setters: they change only boxes
 * already in the store and then announce one "update". Limits and key offers are worked out on
 * demand from the shop tables and the box's own fields.
 */
#include "models/GiftBoxModels.h"

#include "data/Common.h"
#include "data/TableMetaHelper.h"
#include "lib/StoreRegistry.h"
#include "models/ModelRequest.h"
#include "models/ShopModels.h"

namespace qz {

namespace {

constexpr auto number = &ModelRequest::number;

}  // namespace

StoreRef<GiftBoxModels> GiftBoxModels::setup() {
    auto attributes = TableMetaHelper::getKeys("treasure_box");
    // These four are not taken from the table's columns, yet load and the setters store values
    // under them, so they are declared as well.
    for (const char* extra : {"num", "keys", "bought", "key_name"}) attributes.push_back(extra);
    auto ref = Model<GiftBoxModels>::setup(kClassName, attributes);
    StoreRegistry::registerStore(kClassName, [] { GiftBoxModels::destroyAll(); });
    return ref;
}

void GiftBoxModels::load() {
    Json rows = Json::array();
    for (auto row : TableMetaHelper::getRows("treasure_box")) {
        const auto key = TableMetaHelper::getRow("nature", Json(number(row.value("clear_key", Json()))));
        // A clear_key without a `nature` row gives a null name; the box is still created.
        row["key_name"] = key ? key->value("name", Json()) : Json();
        row["num"] = 0;
        row["keys"] = 0;
        row["bought"] = 0;
        rows.push_back(std::move(row));
    }
    refresh(rows, {{"clear", true}});
}

void GiftBoxModels::setThree(const Json& reply, const char* field, const char* gold, const char* silver,
                             const char* copper) {
    // The order of the three names fixes the box: the first goes to id 1, the second to 2, the
    // third to 3.
    int id = 1;
    for (const char* name : {gold, silver, copper}) {
        // The id moves on even when the reply lacks a name, so a missing silver count does not
        // shift copper onto box 2. The box without a value keeps its old count.
        if (const auto box = find(id++); box && reply.is_object() && reply.contains(name)) {
            box->set(field, reply[name]);
            box->save();
        }
    }
    // After the three saves, with no data.
    store()->trigger("update");
}

void GiftBoxModels::setBox(const Json& r) {
    setThree(r, "num", "goldBox", "silverBox", "copperBox");
}
void GiftBoxModels::setKey(const Json& r) {
    setThree(r, "keys", "goldKey", "silverKey", "copperKey");
}
void GiftBoxModels::setBought(const Json& r) {
    setThree(r, "bought", "goldBuyNum", "silverBuyNum", "copperBuyNum");
}

// Adds to the held keys instead of replacing them: 3 held and a count of 2 give 5. "update" is
// triggered even when the box is unknown.
void GiftBoxModels::addKeyByIdAndNum(const Json& boxId, double count) {
    if (const auto box = exists(boxId)) {
        box->set("keys", number(box->field("keys")) + count);
        box->save();
    }
    store()->trigger("update");
}

GiftBoxModels::Ptr GiftBoxModels::getGoldBox() {
    return exists(1);
}
GiftBoxModels::Ptr GiftBoxModels::getSilverBox() {
    return exists(2);
}
GiftBoxModels::Ptr GiftBoxModels::getCopperBox() {
    return exists(3);
}

double GiftBoxModels::getMaxNumById(const Json& boxId) {
    const auto box = exists(boxId);
    if (!box) return -1;
    // Stays -1 when `times` is the number 0 or no limit is found. With 3 bought the result is then
    // -4, still negative; a limit of 10 with 4 bought gives 6.
    double limit = -1;
    const Json& times = box->field("times");
    if (!(times.is_number() && number(times) == 0))
        limit = ShopModels::limitFor(times, ShopModels::accountVipLv(), "treasure_box", box->id()).value_or(-1);
    return limit - number(box->field("bought"));
}

Json GiftBoxModels::getItemById(const Json& configId) {
    return TableMetaHelper::getRow("nature", configId).value_or(Json());
}

// Returns the first shop row, in table order, whose first award item is the box's clear_key. Later
// items of an award are not looked at; an unknown box or no match gives null.
Json GiftBoxModels::getShopKeyById(const Json& boxId) {
    const auto box = exists(boxId);
    if (!box) return nullptr;
    const double key = number(box->field("clear_key"));
    for (const Json* row : TableMetaHelper::orderedRows("shop")) {
        const Json items = common::parseRewardItems(row->value("award", Json()));
        if (items.is_array() && !items.empty() && number(items[0].value("id", Json())) == key) return *row;
    }
    return nullptr;
}

}  // namespace qz
