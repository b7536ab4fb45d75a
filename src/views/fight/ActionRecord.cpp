/*
 * Builds the JSON form of an action record on demand: caster fields nested under `atker`, the
 * three lists as arrays in their own order, flags at the top level.
 */
#include "views/fight/ActionRecord.h"

namespace qz::fight {

namespace {

template <class T>
Json list(const std::vector<T>& items) {
    // Starting from an array makes an empty list come out as an empty array, and lets `get_ref`
    // reach it to reserve; on a null value that call would throw.
    Json out = Json::array();
    out.get_ref<Json::array_t&>().reserve(items.size());
    for (const T& item : items) out.push_back(item.toJson());
    return out;
}

}  // namespace

Json ActionRecord::toJson() const {
    Json record(Json::value_t::object);
    Json& atker = record["atker"];
    atker["id"] = atker_id;
    atker["skill_id"] = skill_id;
    atker["skill_name"] = skill_name;
    atker["add_energy"] = add_energy;
    record["under_atkers"] = list(under_atkers);
    record["take_effects"] = list(take_effects);
    record["less_effects"] = list(less_effects);
    record["advance_skill"] = advance_skill;
    record["user_trigger"] = user_trigger;
    return record;
}

}  // namespace qz::fight
