#include <gtest/gtest.h>

#include "data/TableMetaHelper.h"
#include "models/NpcTeamModels.h"
#include "support/ClientTest.h"

namespace {

using qz::Json;
using qz::NpcTeamModels;

class NpcTeamTest : public testsupport::ClientTest {
protected:
    NpcTeamTest() { NpcTeamModels::setup(); }
    ~NpcTeamTest() override { NpcTeamModels::destroyAll(); }
};

TEST_F(NpcTeamTest, FindMakesANewRecordOfTheRowWithItsPositions) {
    struct Case {
        Json id;
        Json positions;
    };
    const Case cases[] = {
        {3001, {2001, 2002, 2003, 2004, 2005, 2006}}, {3002, {0, 2004, 2002, 0, 0, 2005}},  // empty positions hold 0
    };
    for (const auto& c : cases) {
        const auto team = NpcTeamModels::find(c.id);
        EXPECT_EQ(team->field("team_type"), c.positions) << c.id;
        EXPECT_EQ(team->field("name"), qz::TableMetaHelper::getRow("npc_team", c.id)->at("name")) << c.id;
    }
    // Each call is a record of its own, kept nowhere: a caller may add fields.
    const auto first = NpcTeamModels::find(3002);
    first->set("ranking", 150);
    EXPECT_TRUE(NpcTeamModels::find(3002)->field("ranking").is_null());
    EXPECT_EQ(NpcTeamModels::count(), 0u);
    // An id without a row gives a record with no fields, not a failure.
    EXPECT_TRUE(NpcTeamModels::find(99)->field("name").is_null());
    EXPECT_TRUE(NpcTeamModels::find(99)->field("team_type").is_null());
}

}  // namespace
