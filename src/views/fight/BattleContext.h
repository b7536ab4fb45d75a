#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

#include "views/fight/FightConfig.h"
#include "views/fight/FightGuardSource.h"
#include "views/fight/FightRandom.h"
#include "views/fight/FightTables.h"
#include "views/fight/FightUnitModels.h"
#include "views/fight/SkillModels.h"

namespace qz::fight {

// What one run of battles shares: the two unit stores, their id counters and the effect counter,
// the random source, and the skills and effects compiled from the tables (rows are read-only).
// The client keeps one for its run; FightSim and the tests make a fresh one per fight.
class BattleContext {
public:
    BattleContext(const FightTables& tables, const FightGuardSource* guards, FightConfig config,
                  std::uint64_t seed = 0);
    BattleContext(const BattleContext&) = delete;
    BattleContext& operator=(const BattleContext&) = delete;

    const FightTables& tables;
    const FightGuardSource* guards;
    FightConfig config;
    FightUnitModels HeroModels;
    FightUnitModels NpcModels;

    FightRandom& random() { return *random_; }
    // A scripted source for tests; nullptr returns to the seeded one.
    void setRandom(FightRandom* random) { random_ = random ? random : &seeded_; }
    void seed(std::uint64_t seed) { seeded_.seed(seed); }

    long nextUnitNumber(const FightUnitModels& store);
    // Moves on whenever a unit is made or destroyed in either store: a unit pointer remembered at
    // one generation is valid while the generation stays.
    std::uint64_t unitsGeneration() const { return unitsGeneration_; }
    void unitsChanged() { ++unitsGeneration_; }
    std::string nextEffectId();
    // Compiled once; nullptr for id 0. An id without a row (or a malformed row) is an error.
    const SkillModels* skill(long id);
    const SkillEffectModels* effect(long id);
    const std::vector<const SkillEffectModels*>& skillEffectsOf(const FightUnit& unit, const SkillModels& skill);
    // The soft restart: both stores emptied and the compiled rows dropped (the next login may bring
    // other tables). The id counters go on.
    void forgetTables();
    // NpcModels first, then HeroModels.
    FightUnit* findUnit(std::string_view id) const;

    class Snapshot {
    public:
        std::vector<FightUnit> hero, npc;
        double heroCombat = 0, npcCombat = 0;
        long heroCounter = 0, npcCounter = 0, effectCounter = 0;
    };
    Snapshot snapshot() const;
    void restore(const Snapshot& s);

private:
    FightRandom seeded_;
    FightRandom* random_ = &seeded_;
    long heroCounter_ = 0;
    long npcCounter_ = 0;
    long effectCounter_ = 1;
    std::uint64_t unitsGeneration_ = 1;  // the first effect id drawn is effect_2
    std::unordered_map<long, SkillModels> skills_;
    std::unordered_map<long, SkillEffectModels> effects_;
    // By unit (store and number: no text to build per action) and skill.
    std::map<std::tuple<const FightUnitModels*, long, long>, std::vector<const SkillEffectModels*>> unitSkillEffects_;
};

}  // namespace qz::fight
