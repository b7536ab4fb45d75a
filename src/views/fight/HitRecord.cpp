#include "views/fight/HitRecord.h"

namespace qz::fight {

Json HitRecord::toJson() const {
    return Json{{"id", id},
                {"skill_id", skill_id},
                {"skill_type", skill_type},
                {"base_atk", base_atk},
                {"damage", damage},
                {"is_cure", is_cure},
                {"is_crit", is_crit},
                {"is_block", is_block},
                {"is_miss", is_miss},
                {"is_god", is_god},
                {"hp", hp},
                {"under_atker_hp", hp},
                {"is_die", is_die}};
}

}  // namespace qz::fight
