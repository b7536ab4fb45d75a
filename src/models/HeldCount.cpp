/*
 * Finds the store that belongs to a config id and adds up the records in it that match.
 */
#include "models/HeldCount.h"

#include "data/Common.h"
#include "lib/IdKey.h"
#include "models/ModelReply.h"

namespace qz {

double HeldCount::of(const Json& configId) {
    const auto key = idKey(configId);
    if (!key) return 0;
    const ModelHooks* kind = common::getModelsByConfigId(configId);
    const auto store = kind && kind->store ? kind->store() : nullptr;
    if (!store) {
        ModelReply::notAvailable("the store of " + common::getTypeByConfigId(configId));
        return 0;
    }
    double held = 0;
    for (const auto& record : store->select([&](const Record&r, std::size_t) {
             // The config id may sit under either field. key is set here, so fields that give no
             // key cannot match. A record with lapNum 5 and one without make 6.
             return idKey(r.field("baseOutfit.id")) == key || idKey(r.field("baseMercenary.id")) == key;
         })) {
        const Json* lap = record->lookup("lapNum");
        held += lap ? ModelReply::numberOr(*lap) : 1;
    }
    return held;
}

}  // namespace qz
