#pragma once

#include <string>
#include <vector>

#include "views/fight/SkillEffectModels.h"

namespace qz::fight {

// A skill compiled from its "skill" row. `effectModels` is filled by the battle context, which
// compiles every effect once per fight.
class SkillModels {
public:
    long id = 0;
    std::string name;
    int type = 0;
    bool is_nb = false;
    double anger = 0;
    int range = 0;
    double num = 0;
    double min_hasharm = 0;
    double max_hasharm = 0;
    double fly_time = 0;
    std::vector<long> effects;
    std::vector<double> harm_times;
    double first_harm_time = 0;
    Json row;
    std::vector<const SkillEffectModels*> effectModels;

    static SkillModels find(const FightTables& tables, long id);

    std::size_t getHarmCount() const { return harm_times.size(); }
    double getStartHitTime() const;
    // "harm_time not index:" and the index for a hit beyond the list.
    double getHarmTime(std::size_t i) const;
    double getOverHarmTime() const;
    const std::vector<const SkillEffectModels*>& getEffects() const { return effectModels; }
    const SkillEffectModels* getEffectById(long effectId) const;
    static const Json* getVfxInfo(const FightTables& tables, long vfxId) { return tables.row("vfx", vfxId); }
};

}  // namespace qz::fight
