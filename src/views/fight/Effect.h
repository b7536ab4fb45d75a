#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "views/fight/EffectInstance.h"
#include "views/fight/HitRecord.h"
#include "views/fight/SkillModels.h"

namespace qz::fight {

class FightUnit;
class BattleContext;

// Hands a skill's effects to units and computes their impact.
class Effect {
public:
    static std::vector<EffectInstance> distribute(BattleContext& ctx, const SkillModels& skill,
                                                  const std::vector<const SkillEffectModels*>& effects,
                                                  FightUnit& caster, const std::vector<FightUnit*>& members,
                                                  const std::vector<FightUnit*>& targets,
                                                  const std::vector<HitRecord>& hits);
    // The same, appending to `applied` (the action being built).
    static void distribute(BattleContext& ctx, const SkillModels& skill,
                           const std::vector<const SkillEffectModels*>& effects, FightUnit& caster,
                           const std::vector<FightUnit*>& members, const std::vector<FightUnit*>& targets,
                           const std::vector<HitRecord>& hits, std::vector<EffectInstance>& applied);
    // (attribute name, sign).
    static std::optional<std::pair<std::string, int>> getImpactAttribute(const SkillEffectModels& effect);
    // (value, attribute name), computed from the unit's current values.
    static std::optional<std::pair<double, std::string>> getImpactValue(const EffectInstance& inst,
                                                                        const FightUnit& unit);
    // The value alone (the attribute is the effect's): what the battle computes with.
    static std::optional<double> impactOf(const EffectInstance& inst, const FightUnit& unit);
    static const EffectInstance* findWithType(const std::vector<EffectInstance>& effects, int type);
};

}  // namespace qz::fight
