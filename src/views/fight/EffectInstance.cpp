/*
 * Writes an instance as JSON, taking `baseId` and `effect_type` from its effect row, so `effect`
 * must be set.
 */
#include "views/fight/EffectInstance.h"

namespace qz::fight {

Json EffectInstance::toJson() const {
    Json j(Json::value_t::object);
    j["id"] = id;
    j["baseId"] = effect->id;
    j["effect_type"] = effect->effect_type;
    j["amount"] = amount;
    j["damage"] = damage;
    j["attack_num"] = attack_num;
    j["atker_id"] = atker_id;
    j["is_own"] = is_own;
    j["unit_id"] = unit_id;
    // Without a computed impact both keys are absent rather than zero.
    if (hasImpact) {
        j["impact_attribute"] = impact_attribute;
        j["impact_value"] = impact_value;
    }
    return j;
}

}  // namespace qz::fight
