#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

#include "views/fight/ActionRecord.h"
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
    void unitsChanged() {
        ++unitsGeneration_;
        marksStale_ = true;
    }
    // The casters an expiry check asks (`FightUnit::markDue`): those queued since the last check,
    // or every unit of both stores once units were made, destroyed or restored.
    void queueMark(const FightUnit& caster) { toMark_.push_back(&caster); }
    void marksStale() { marksStale_ = true; }
    void markDueCasters();
    std::string nextEffectId();
    // The same, written into `id` (its storage kept); an empty `id` only moves the counter on.
    void nextEffectId(std::string* id);
    // Compiled once; nullptr for id 0. An id without a row (or a malformed row) is an error.
    const SkillModels* skill(long id);
    const SkillEffectModels* effect(long id);
    const std::vector<const SkillEffectModels*>& skillEffectsOf(const FightUnit& unit, const SkillModels& skill);
    // The soft restart: both stores emptied and the compiled rows dropped (the next login may bring
    // other tables). The id counters go on.
    void forgetTables();
    // NpcModels first, then HeroModels.
    FightUnit* findUnit(std::string_view id) const;

    // A unit list on loan from the context's spares: the short-lived lists of an action (targets,
    // shuffles) keep their storage from action to action. Actions nest (a pet's cast inside an
    // action's step), so each loan is a list of its own.
    class UnitList {
    public:
        explicit UnitList(BattleContext& ctx);
        ~UnitList();
        UnitList(const UnitList&) = delete;
        UnitList& operator=(const UnitList&) = delete;
        std::vector<FightUnit*>& operator*() { return list_; }
        std::vector<FightUnit*>* operator->() { return &list_; }

    private:
        BattleContext& ctx_;
        std::vector<FightUnit*> list_;
    };
    // Gives an empty action record the storage of the lists of one handed back.
    void takeRecord(ActionRecord& record);
    // Records whose fight is over (FightSim's between seeds): their lists, emptied, serve the next
    // actions (only the lists move: no texts).
    void giveBack(ActionRecord&& record);
    // The same for a list of effects (a round's).
    std::vector<EffectInstance> takeEffectList();
    void giveBack(std::vector<EffectInstance>&& effects);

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
    // "effect_N" for the counter at `effectTextOf_`: the next id moves its digits on in place.
    std::string effectText_;
    long effectTextOf_ = 0;
    std::uint64_t unitsGeneration_ = 1;  // the first effect id drawn is effect_2
    std::vector<std::vector<FightUnit*>> spareLists_;
    std::vector<const FightUnit*> toMark_;
    std::vector<const FightUnit*> marking_;
    bool marksStale_ = true;
    class RecordLists {
    public:
        std::vector<HitRecord> under_atkers;
        std::vector<EffectInstance> take_effects;
        std::vector<EffectInstance> less_effects;
    };
    std::vector<RecordLists> spareRecords_;
    std::vector<std::vector<EffectInstance>> spareEffectLists_;
    std::unordered_map<long, SkillModels> skills_;
    class SkillSlot {
    public:
        long id = 0;
        const SkillModels* skill = nullptr;
    };
    std::array<SkillSlot, 64> skillSlots_{};
    std::unordered_map<long, SkillEffectModels> effects_;
    // By unit (store and number: no text to build per action) and skill.
    std::map<std::tuple<const FightUnitModels*, long, long>, std::vector<const SkillEffectModels*>> unitSkillEffects_;
};

}  // namespace qz::fight
