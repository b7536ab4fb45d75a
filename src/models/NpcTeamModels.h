#pragma once

#include "lib/Model.h"

namespace qz {

// Non-player line-ups: a new unsaved record per look-up, from the table "npc_team".
class NpcTeamModels : public Model<NpcTeamModels> {
public:
    using Model<NpcTeamModels>::setup;
    static StoreRef<NpcTeamModels> setup();
    // Every column of the team's row, plus `team_type`: the six battle positions, position n
    // holding the unit id the row's `team` text ("unit:position#...") puts there, or 0. An id
    // without a row gives a record with no fields. Each call makes a new record, so the caller
    // may add fields to it.
    static Ptr find(const Json& teamId);
};

}  // namespace qz
