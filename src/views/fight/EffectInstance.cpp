#include "views/fight/EffectInstance.h"

namespace qz::fight {

Json EffectInstance::toJson() const {
    Json j = {{"id", id},
              {"baseId", effect->id},
              {"effect_type", effect->effect_type},
              {"amount", amount},
              {"damage", damage},
              {"attack_num", attack_num},
              {"atker_id", atker_id},
              {"is_own", is_own},
              {"unit_id", unit_id}};
    if (hasImpact) {
        j["impact_attribute"] = impact_attribute;
        j["impact_value"] = impact_value;
    }
    return j;
}

}  // namespace qz::fight
