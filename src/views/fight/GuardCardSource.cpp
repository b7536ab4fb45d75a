/*
 * Reads cards and talents from the guard store on every call, and copies a card's attributes into
 * a map it owns so that the caller can be given a pointer.
 */
#include "views/fight/GuardCardSource.h"

#include "models/GuardModels.h"

namespace qz::fight {

const Json* GuardCardSource::card(long id) const {
    const auto record = GuardModels::exists(Json(id));
    if (!record) {
        cards_.erase(id);
        return nullptr;
    }
    // A repeated read overwrites the same slot, so an earlier pointer for this id sees the new
    // values; adding other ids does not move it.
    Json& slot = cards_[id];
    slot = record->attributes();
    return &slot;
}

Json GuardCardSource::talentInfo(long id) const {
    const auto record = GuardModels::exists(Json(id));
    return record ? record->getTalentInfo() : Json::array();
}

Json GuardCardSource::talentAdditionEffects(long id) const {
    const auto record = GuardModels::exists(Json(id));
    return record ? record->getTalentAdditionEffects() : Json::object();
}

}  // namespace qz::fight
