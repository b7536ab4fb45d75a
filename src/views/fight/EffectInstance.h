#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "views/fight/SkillEffectModels.h"

namespace qz::fight {

class FightUnit;
class FightUnitModels;

// One skill effect running on one unit.
class EffectInstance {
public:
    const SkillEffectModels* effect = nullptr;
    std::string id;  // "effect_N"
    double amount = 0;
    double damage = 0;
    double attack_num = 0;
    std::string atker_id;
    // The caster by store and number: found without comparing ids, and never dangling.
    const FightUnitModels* atker_models = nullptr;
    long atker_number = 0;
    // The caster as last found, valid while the context's units generation is `atker_generation`.
    mutable const FightUnit* atker_unit = nullptr;
    mutable std::uint64_t atker_generation = 0;
    bool is_own = false;
    std::string unit_id;
    bool hasImpact = false;
    bool indexed = false;  // in its caster's expiry index (applied by `setEffect` from a unit in a store)
    // The attribute name of `effect` (or a text of static storage): no copy per instance.
    std::string_view impact_attribute;
    double impact_value = 0;

    long baseId() const { return effect->id; }
    int effectType() const { return effect->effect_type; }
    // The form handed to the playback and written to the action lists.
    Json toJson() const;
};

}  // namespace qz::fight
