#pragma once

#include <array>

#include "views/fight/FightTables.h"

namespace qz::fight {

class FightUnitModels;

// A non-player team made from its "npc_team" row.
class NpcTeamModels {
public:
    long id = 0;
    bool exists = false;
    double combat = 0;
    long base_animal_id = 0;
    std::array<long, 6> team_type{};  // npc id per position 1-6, 0 when empty
    Json row;                         // every column, plus team_type

    // An id without a row gives a team that does not exist (and no fields); a malformed row fails.
    static NpcTeamModels find(const FightTables& tables, long id);
    const Json* getFirstMember(const FightTables& tables) const;
    void makeToHeroModels(FightUnitModels& hero) const;
    void makeToNpcModels(FightUnitModels& npc) const;
};

}  // namespace qz::fight
