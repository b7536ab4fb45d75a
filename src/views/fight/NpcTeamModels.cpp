/*
 * Turns an "npc_team" row into a team: plain columns are read first, then the "team" text is split
 * into npc ids by position. The result is also written back into the copied row, and the unit
 * models are loaded later from the team id alone.
 */
#include "views/fight/NpcTeamModels.h"

#include "views/fight/FightRow.h"
#include "views/fight/FightUnitModels.h"

namespace qz::fight {

NpcTeamModels NpcTeamModels::find(const FightTables& tables, long id) {
    NpcTeamModels t;
    t.id = id;
    const Json* r = tables.row("npc_team", id);
    if (!r) {
        t.row = Json::object();
        return t;
    }
    t.exists = true;
    t.row = *r;
    t.combat = FightRow::number(*r, "combat", "npc_team", id);
    t.base_animal_id = static_cast<long>(FightRow::number(*r, "base_animal_id", "npc_team", id));
    const std::string team = FightRow::text(*r, "team");
    std::size_t start = 0;
    // "12:1#15:4" gives {12, 0, 0, 15, 0, 0}. A '#' at the very end adds no entry, because start
    // then equals the size.
    while (start < team.size()) {
        std::size_t end = team.find('#', start);
        if (end == std::string::npos) end = team.size();
        const Json entry = Json{{"e", team.substr(start, end - start)}};
        const auto parts = FightRow::numbers(entry, "e", ':', "npc_team", id);
        // The last test rejects a fractional position such as 1.5, which the cast below would cut
        // to 1.
        if (parts.size() != 2 || parts[1] < 1 || parts[1] > 6 || parts[1] != static_cast<long>(parts[1]))
            FightRow::fail("npc_team", id, "team",
                           "entry \"" + team.substr(start, end - start) + "\" is no npc id and position 1-6");
        // Positions count from 1 and the array from 0; a position named twice keeps the later npc.
        t.team_type[static_cast<std::size_t>(parts[1]) - 1] = static_cast<long>(parts[0]);
        start = end + 1;
    }
    t.row["team_type"] = t.team_type;
    return t;
}

// The lowest filled position decides; null if the team is empty or that npc has no row.
const Json* NpcTeamModels::getFirstMember(const FightTables& tables) const {
    for (long npc : team_type)
        if (npc != 0) return tables.row("npc", npc);
    return nullptr;
}

void NpcTeamModels::makeToHeroModels(FightUnitModels& hero) const {
    hero.loadWithTeamId(id);
}

void NpcTeamModels::makeToNpcModels(FightUnitModels& npc) const {
    npc.loadWithTeamId(id);
}

}  // namespace qz::fight
