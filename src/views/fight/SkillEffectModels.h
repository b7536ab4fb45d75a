#pragma once

#include <string>

#include "views/fight/FightTables.h"

namespace qz::fight {

// A skill effect compiled from its "skill_effect" row (and the "attr" row it names).
class SkillEffectModels {
public:
    long id = 0;
    long baseAttrId = 0;
    int changeType = 0;
    int base_value_type = 0;
    double base_value = 0;
    double probability = 0;
    int occasion = 0;
    double amount = 0;
    int effect_time = 0;
    int effect_scope = 0;
    double effect_num = 0;
    int effect_type = 0;
    std::string attr_name;
    int attr_stat = -1;  // the typed stat attr_name names, or -1 (read by name)
    std::string attr_display_name;
    Json row;

    // An id without a row, or a number column that is no number, is an error naming table, id, column.
    static SkillEffectModels find(const FightTables& tables, long id);
};

}  // namespace qz::fight
