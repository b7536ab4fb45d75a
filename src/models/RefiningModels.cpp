/*
 * Sends the refining and rebirth requests and, once the server has agreed, applies the result to
 * the stores of the three item models. Its own store serves to announce the award, after the item
 * records have been changed. A failed request changes nothing and raises no event.
 */
#include "models/RefiningModels.h"

#include "lib/IdKey.h"
#include "lib/Log.h"
#include "lib/StoreRegistry.h"
#include "models/EquipModels.h"
#include "models/GuardModels.h"
#include "models/ModelReply.h"
#include "models/TreasureModels.h"

namespace qz {

namespace {

constexpr const char* kTag = "REFINING";

}  // namespace

const std::vector<std::string>& RefiningModels::modelList() {
    static const std::vector<std::string> names = {"EquipModels", "GuardModels", "TreasureModels"};
    return names;
}

StoreRef<RefiningModels> RefiningModels::setup() {
    auto ref = setup("RefiningModels", {});
    StoreRegistry::registerModel<RefiningModels>("RefiningModels");
    return ref;
}

std::shared_ptr<Store> RefiningModels::getDataModel(int type) {
    switch (type) {
        case 1:
            return EquipModels::store();
        case 2:
            return GuardModels::store();
        case 3:
            return TreasureModels::store();
        default:
            return nullptr;
    }
}

void RefiningModels::refine(int type, const std::vector<Json>& ids) {
    static const std::string service = "REFINING.refinery";
    // The type and ids are captured by value because the reply arrives after the caller's
    // arguments are gone.
    ModelReply::send(kTag, service, {{"type", type}, {"ids", ids}}, [type, ids](const Json& error, const Json& reply) {
        if (ModelReply::failed(error)) return;
        const Json award = ModelReply::field(reply, service, "award");
        const auto models = getDataModel(type);
        for (const Json& id : ids) {
            // An id that is not held, or an unknown type with its null store, is logged and the
            // loop goes on, so one stale id does not keep the other records from being removed.
            if (models && models->exists(id)) {
                models->destroy(id);
            } else {
                printLog(kTag, "refined record %s is not held", idKey(id).value_or(id.dump()));
            }
        }
        // Raised after the loop, so listeners no longer find the refined records.
        store()->emit("refined", award);
    });
}

void RefiningModels::reborn(int type, const Json& id) {
    if (type != 1 && type != 2) {
        printLog(kTag, "type %d has no rebirth: REFINING.reborn is not sent", type);
        return;
    }
    static const std::string service = "REFINING.reborn";
    ModelReply::send(kTag, service, {{"type", type}, {"id", id}}, [type, id](const Json& error, const Json& reply) {
        if (ModelReply::failed(error)) return;
        const Json award = ModelReply::field(reply, service, "award");
        if (type == 1) {
            // A record no longer held is skipped silently; the award is still announced.
            if (const auto piece = EquipModels::exists(id)) piece->reborn();
        } else if (const auto card = GuardModels::exists(id)) {
            card->reborn();
        }
        store()->emit("reborn", award);
    });
}

}  // namespace qz
