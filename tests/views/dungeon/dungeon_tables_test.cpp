#include <gtest/gtest.h>

#include <set>
#include <string>

#include "data/Common.h"
#include "data/TableMetaHelper.h"
#include "models/LevelModels.h"
#include "views/fight/BattleContext.h"
#include "views/fight/FightConfig.h"
#include "views/fight/StaticFightTables.h"

namespace {

using qz::Json;
using qz::TableMetaHelper;

// The npc ids a team row places, in its order.
std::vector<std::string> unitsOf(const Json& team) {
    std::vector<std::string> ids;
    for (const std::string& entry : qz::common::splitList(team.value("team", std::string()), "#"))
        ids.push_back(entry.substr(0, entry.find(':')));
    return ids;
}

// Every team a shipped level names loads in the fight engine, and every unit of it shows on the
// level card: its npc row's name is a mercenary row's name. The unit's own id is no mercenary id,
// since the fight takes a unit's look from the mercenary table first.
TEST(DungeonTablesTest, EveryShippedLevelTeamLoadsInTheFightAndShowsEachUnitOnTheCard) {
    std::set<long> teams;
    for (const Json* row : TableMetaHelper::orderedRows("level")) {
        const Json level = qz::LevelModels::buildFields(*row);
        bool any = false;
        for (const char* difficulty : qz::LevelModels::kNames) {
            for (const Json& id : level.value(std::string(difficulty) + "_teams", Json::array())) {
                teams.insert(id.get<long>());
                any = true;
            }
        }
        EXPECT_TRUE(any) << "level " << row->at("id") << " names no team";
    }
    ASSERT_FALSE(teams.empty());

    const qz::fight::StaticFightTables tables;
    qz::fight::BattleContext fight(tables, nullptr, qz::fight::FightConfig::fromSystemConfig(Json::object()));
    for (const long team : teams) {
        SCOPED_TRACE("npc_team " + std::to_string(team));
        try {
            fight.NpcModels.loadWithTeamId(team);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        const auto row = TableMetaHelper::getRow("npc_team", Json(team));
        ASSERT_TRUE(row);
        for (const std::string& npc : unitsOf(*row)) {
            const auto unit = TableMetaHelper::getRow("npc", Json(npc));
            ASSERT_TRUE(unit) << "npc " << npc;
            EXPECT_TRUE(TableMetaHelper::getRowByField("mercenary", unit->value("name", Json()), "name"))
                << "npc " << npc << " " << unit->value("name", Json()).dump() << " has no mercenary of its name";
            EXPECT_FALSE(TableMetaHelper::getRow("mercenary", Json(npc))) << "npc " << npc << " is a mercenary id";
        }
    }
}

}  // namespace
