/*
 * Compiles a skill from its row and answers when its hits land. Times in harm_times count from the
 * end of the flight, so the getters add fly_time.
 */
#include "views/fight/SkillModels.h"

#include "views/fight/FightRow.h"

namespace qz::fight {

SkillModels SkillModels::find(const FightTables& tables, long id) {
    const FightRow n(tables, "skill", id);
    const Json* r = &n.row();
    SkillModels s;
    s.id = id;
    s.row = *r;
    s.name = FightRow::text(*r, "name");
    s.type = static_cast<int>(n("type"));
    s.is_nb = n("is_nb") == 1;
    s.anger = n("anger");
    s.range = static_cast<int>(n("range"));
    s.num = n("num");
    s.min_hasharm = n("min_hasharm");
    s.max_hasharm = n("max_hasharm");
    s.fly_time = n("fly_time");
    // A cell of "3:7" gives the effect ids 3 and 7. Only ids are stored here; effectModels stays
    // empty.
    for (double e : FightRow::numbers(*r, "skill_effect", ':', "skill", id)) s.effects.push_back(static_cast<long>(e));
    s.harm_times = FightRow::numbers(*r, "harm_time", ':', "skill", id);
    s.first_harm_time = s.harm_times.empty() ? 0 : s.harm_times.front();
    return s;
}

// With no flight the first hit is immediate, whatever first_harm_time says; a flight of 0.3 and a
// first time of 0.2 give 0.5.
double SkillModels::getStartHitTime() const {
    return fly_time == 0 ? 0 : fly_time + first_harm_time;
}

double SkillModels::getHarmTime(std::size_t i) const {
    if (i >= harm_times.size()) throw Error("harm_time not index:" + std::to_string(i));
    return fly_time + harm_times[i];
}

// The last entry counts as the latest, so the list has to be in rising order. Without entries the
// flight alone counts.
double SkillModels::getOverHarmTime() const {
    return fly_time + (harm_times.empty() ? 0 : harm_times.back());
}

// Null for an id the skill lacks, and for every id until effectModels is filled.
const SkillEffectModels* SkillModels::getEffectById(long effectId) const {
    for (const SkillEffectModels* e : effectModels)
        if (e->id == effectId) return e;
    return nullptr;
}

}  // namespace qz::fight
