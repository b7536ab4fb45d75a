#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "views/fight/FightUnit.h"

namespace qz::fight {

class BattleContext;

// One side's unit store: HeroModels (the player's side) or NpcModels (the enemy). Units keep
// insertion order; ids are the store's name, a hyphen and the context's running counter.
class FightUnitModels {
public:
    FightUnitModels(BattleContext& ctx, std::string className);
    FightUnitModels(const FightUnitModels&) = delete;
    FightUnitModels& operator=(const FightUnitModels&) = delete;

    const std::string& className() const { return className_; }
    BattleContext& context() const { return ctx_; }
    FightUnitModels* enemyModels = nullptr;
    double combat = 0;  // NpcModels: the loaded team's fight power

    // Each load checks every row it reads before anything changes, and fails naming table, id and
    // column; the store then keeps its units.
    FightUnitModels& loadWithGuardIds(const std::array<long, 6>& cardIds);
    FightUnitModels& loadWithIds(const std::array<long, 6>& npcIds);
    FightUnitModels& loadWithTeamId(long teamId);
    // The player's pet record: the pet's columns plus `skills` [{id, lock, unlockLv}].
    FightUnit& setFairy(const Json& pet);

    FightUnit* getFairy() const;
    std::vector<FightUnit*> members() const;
    // The living members, appended to `out`.
    void members(std::vector<FightUnit*>& out) const;
    std::vector<FightUnit*> all_members() const;
    FightUnit* findWithIndex(int position) const;
    FightUnit* find(std::string_view id) const;
    FightUnit* findNumber(long number) const;
    bool isAllDie() const;
    double getFightPower() const;
    void setMarkUp(double factor);
    void destroyAll();
    const std::vector<std::unique_ptr<FightUnit>>& units() const { return units_; }

    // Deep copies of the units (without listeners), and their return.
    std::vector<FightUnit> snapshot() const;
    void restore(const std::vector<FightUnit>& units, double combatValue);

private:
    std::unique_ptr<FightUnit> makeUnit(const Json& row, std::string_view table, long rowId) const;
    std::vector<std::unique_ptr<FightUnit>> npcUnits(const std::array<long, 6>& npcIds) const;
    std::unique_ptr<FightUnit> npcPet(long animalId) const;
    void replace(std::vector<std::unique_ptr<FightUnit>> units);
    void add(std::unique_ptr<FightUnit> unit);

    BattleContext& ctx_;
    std::string className_;
    std::vector<std::unique_ptr<FightUnit>> units_;
};

}  // namespace qz::fight
