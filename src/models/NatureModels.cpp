/*
 * Manages stacks of usable items, each a record laid over its table row. Using an amount of a
 * config id splits it over the matching stacks, and each stack sends its own request. A stack's
 * count changes only in the reply handler, which takes the server's number and then tells the
 * store's listeners.
 */
#include "models/NatureModels.h"

#include <utility>

#include "data/TableMetaHelper.h"
#include "lib/IdKey.h"
#include "lib/Log.h"
#include "models/GuardModels.h"
#include "models/GuardTables.h"
#include "models/ModelReply.h"
#include "sdk/AnalyticsUtil.h"

namespace qz {

namespace {

constexpr const char* kClassName = "NatureModels";
constexpr const char* kTag = "NATURE";

double num(const Record& record, const char* name) {
    return ModelReply::numberIn(record, name);
}

}  // namespace

std::vector<std::string> NatureModels::attributeNames() {
    // The table's keys come first and the stack's own fields after them; unique drops a name that
    // is in both.
    std::vector<std::string> names = TableMetaHelper::getKeys("nature");
    for (const char* name : {"id", "baseOutfit.id", "bound", "strongNum", "lapNum"}) names.emplace_back(name);
    return ModelReply::unique(std::move(names));
}

StoreRef<NatureModels> NatureModels::setup() {
    return setupBag(kClassName, attributeNames(), "nature");
}

bool NatureModels::comparator(const NatureModels& a, const NatureModels& b) {
    const bool ua = a.canUse(), ub = b.canUse();
    // When exactly one of the two is usable, ua alone says whether a goes first.
    if (ua != ub) return ua;
    const double qa = num(a, "quality"), qb = num(b, "quality");
    if (qa != qb) return qa > qb;
    return num(a, "id") < num(b, "id");
}

void NatureModels::ctor(const Json& fields) {
    if (fields.is_object()) {
        construct(overRow("nature", fields));  // built here: moved in, not copied
    } else {
        Record::ctor(fields);
    }
}

void NatureModels::load() {
    loadBag(kTag, 3, "nature");
}

double NatureModels::getOutfitCount(const Json& configId) {
    return held(configId);
}

double NatureModels::getWashStoneCount() {
    return getOutfitCount(kWashStone);
}

void NatureModels::use(const Json& configId, double n) {
    // The total is checked before the first request, so a shortage does not use up part of the
    // stacks.
    if (n <= 0 || getOutfitCount(configId) < n) return;
    for (const auto& stack :
         select([&](const NatureModels& s) { return sameKey(s.field("baseOutfit.id"), configId); })) {
        if (n <= 0) break;
        // With n = 5 and stacks of 3 and 4, the first is used up and leaves n = 2, the second
        // gives 2 and the loop ends.
        const double lap = num(*stack, "lapNum");
        if (lap >= n) {
            stack->use(n);
            n = 0;
        } else {
            stack->use(lap);
            n -= lap;
        }
    }
}

void NatureModels::sell(const std::vector<Json>& ids) {
    sellBag(kTag, 3, ids);
}

bool NatureModels::canUse() const {
    return num(*this, "base_outfit_type") != kUnusable;
}

void NatureModels::use(double n) {
    if (!canUse()) return;
    // Captured by the reply handler to keep the stack alive until the answer arrives.
    const Ptr self = std::static_pointer_cast<NatureModels>(this->self());
    const auto leader = GuardModels::store() ? GuardModels::getLeader() : nullptr;
    // Static, so the handler can name it without a capture after this call has returned.
    static const std::string service = "BAG.useOutfit";
    const Json args = {{"bagType", 3},
                       {"position", 0},
                       {"outfitId", id()},
                       {"num", ModelReply::numberJson(n)},
                       {"mRoleId", leader ? leader->id() : Json()}};
    ModelReply::send(kTag, service, args, [self, n](const Json& error, const Json& reply) {
        if (ModelReply::failed(error)) return;
        // Throws when num is missing or no number, before the analytics call or any change to the
        // stack.
        const double left = ModelReply::number(reply, service, "num");
        const Json award = reply.value("awardStr", Json());
        // Read before the stack may be destroyed, as the event at the end still needs it.
        const Json configId = self->field("baseOutfit.id");
        AnalyticsUtil::use(configId, ModelReply::numberJson(n), 1);
        // The stack may have left the store while the request was under way. It is then not saved
        // again, but onUse still goes out.
        if (!self->exists()) {
            printLog(kTag, "used item %s is no longer held", idKey(self->id()).value_or("?"));
        } else if (left > 0) {
            self->set("lapNum", ModelReply::numberJson(left));
            self->save();
        } else {
            self->destroy();
        }
        store()->emit("onUse", Json{{"id", configId}, {"str", award}});
    });
}

}  // namespace qz
