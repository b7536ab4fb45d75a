#pragma once

#include <string>

#include "lib/Error.h"

namespace qz::fight {

// One damage roll and, once applied, its target's state after it.
class HitRecord {
public:
    int skill_type = 0;
    double base_atk = 0;
    double damage = 0;
    bool is_cure = false;
    bool is_crit = false;
    bool is_block = false;
    bool is_miss = false;
    bool is_god = false;
    std::string id;
    long skill_id = 0;
    double hp = 0;
    bool is_die = false;

    Json toJson() const;
};

}  // namespace qz::fight
