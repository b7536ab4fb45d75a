#pragma once

#include <string>
#include <vector>

#include "views/fight/EffectInstance.h"
#include "views/fight/HitRecord.h"

namespace qz::fight {

// One decided action as the players get it: typed, made into JSON only when a caller asks (the
// action lists, a view that wants the record form).
class ActionRecord {
public:
    // atker
    std::string atker_id;
    long skill_id = 0;
    std::string skill_name;
    double add_energy = 0;

    std::vector<HitRecord> under_atkers;
    std::vector<EffectInstance> take_effects;
    std::vector<EffectInstance> less_effects;
    bool advance_skill = false;
    bool user_trigger = false;

    Json toJson() const;
};

}  // namespace qz::fight
