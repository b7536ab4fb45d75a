#include "views/fight/HitRecord.h"

namespace qz::fight {

Json HitRecord::toJson() const {
    // Filled key by key: an initializer list would copy every value once more.
    Json j(Json::value_t::object);
    j["id"] = id;
    j["skill_id"] = skill_id;
    j["skill_type"] = skill_type;
    j["base_atk"] = base_atk;
    j["damage"] = damage;
    j["is_cure"] = is_cure;
    j["is_crit"] = is_crit;
    j["is_block"] = is_block;
    j["is_miss"] = is_miss;
    j["is_god"] = is_god;
    j["hp"] = hp;
    j["under_atker_hp"] = hp;
    j["is_die"] = is_die;
    return j;
}

}  // namespace qz::fight
