/*
 * Drives the arena store through a session double: a test calls a store method, answers the
 * request it left behind, then reads the rows, the emitted view or the recorded events. The
 * fixture subscribes before any request goes out, because the view reaches the tests only as the
 * argument of "loaded". The limit arithmetic is checked apart from this, by handing replies
 * straight to the row builder. The store is process-wide, so the fixture resets it after each
 * test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/EventArgs.h"
#include "models/ArenaModels.h"
#include "models/NpcTeamModels.h"
#include "models/RoleModels.h"
#include "support/ModelsTest.h"

namespace {

using qz::ArenaModels;
using qz::Json;
using ::testing::ElementsAre;

class ArenaTest : public testsupport::ModelsTest {
protected:
    // The team store is set up as well because a rival with a baseNpcId takes its name and level
    // from that store, not from the reply.
    ArenaTest() {
        qz::NpcTeamModels::setup();
        ArenaModels::setup();
        ArenaModels::store()->bind("loaded", [this](qz::BaseClass&, const qz::Args& a) { view = qz::arg<Json>(a, 0); });
        record(*ArenaModels::store(), {"challenged", "fightResponseError"});
    }
    ~ArenaTest() override { ArenaModels::reset(); }

    // Collects one column over the rows in store order, so a whole column can be compared at once;
    // the positions stand for ids 1, 2, 3, 5 and 6.
    static Json left(const char* column) {
        Json out = Json::array();
        for (const auto& r : ArenaModels::all()) out.push_back(r->field(column));
        return out;
    }

    Json view;
};

TEST_F(ArenaTest, LimitsLeftCountLifeFirstAndEveryRowStays) {
    struct Case {
        // A null at a position means that the row carries no such limit. That differs from 0,
        // which means a limit that is used up.
        Json reply;
        Json life;  // life_times of rows 1, 2, 3, 5, 6
        Json day;
    };
    // The untouched limits are 5 for row 1 and 3 for row 2, as the empty reply shows. In the first
    // case 5 - 2 leaves 3 and 3 - 1 leaves 2; in the second 3 - 3 leaves 0. Brace depth matters
    // here: a list of key and value pairs becomes an object, and one more level makes it an array
    // of objects.
    const Case cases[] = {
        // Row 1 has a life limit: the day list never touches it.
        {{{"lifeBuyInfoList", {{{"id", 1}, {"num", 2}}}},
          {"dayBuyInfoList", {{{"id", 1}, {"num", 1}}, {{"id", 2}, {"num", 1}}}}},
         {3, nullptr, nullptr, nullptr, 1},
         {nullptr, 2, 10, nullptr, nullptr}},
        // Without lifeBuyInfoList the life row keeps its limit; day rows still count.
        {{{"dayBuyInfoList", {{{"id", 2}, {"num", 3}}}}},
         {5, nullptr, nullptr, nullptr, 1},
         {nullptr, 0, 10, nullptr, nullptr}},
        {Json::object(), {5, nullptr, nullptr, nullptr, 1}, {nullptr, 3, 10, nullptr, nullptr}},
    };
    for (const auto& c : cases) {
        const Json rows = ArenaModels::exchangeRows(c.reply);
        Json life = Json::array(), day = Json::array(), ids = Json::array();
        for (const auto& row : rows) {
            ids.push_back(row["id"]);
            // The null default keeps the columns aligned with the ids when a row has no such key.
            life.push_back(row.value("life_times", Json()));
            day.push_back(row.value("day_times", Json()));
        }
        EXPECT_EQ(ids, Json({1, 2, 3, 5, 6})) << c.reply.dump();  // the gap at 4 drops nothing
        EXPECT_EQ(life, c.life) << c.reply.dump();
        EXPECT_EQ(day, c.day) << c.reply.dump();
    }
}

TEST_F(ArenaTest, EnterBuildsTheViewAndLocksByPrestigeAndLimits) {
    ArenaModels::load();
    // The reply can only be given once load() has made its request. Its life count of 5 uses up
    // row 1's limit of 5, and 199 prestige falls just short of row 2's price.
    answer("ARENA.enter", {{"message", 1},
                           {"ranking", 8},
                           {"surplusTime", 120},
                           {"role.prestige", 199},
                           {"infoList",
                            {{{"baseId", 180101},
                              {"role.name", "甲"},
                              {"role.level", 12},
                              {"role.combat", 900},
                              {"role.id", 1001},
                              {"ranking", 8}},
                             {{"baseNpcId", 3002}, {"ranking", 150}}}},
                           {"topList", {{{"baseId", 180102}, {"role.name", "乙"}, {"role.id", 7}, {"ranking", 1}}}},
                           {"lifeBuyInfoList", {{{"id", 1}, {"num", 5}}}}});
    EXPECT_EQ(qz::RoleModels::curRole()->field("prestige"), 199);
    EXPECT_EQ(view["ranking"], 8);
    EXPECT_EQ(view["surplusTime"], 120);
    ASSERT_EQ(view["rivals"].size(), 2u);
    EXPECT_EQ(view["rivals"][0]["isMe"], true);
    EXPECT_EQ(view["rivals"][0]["icon_head"], "heads/head_180101");
    EXPECT_EQ(view["rivals"][0]["rewards"], ArenaModels::getRankingRewards(8));
    EXPECT_TRUE(view["rivals"][1]["rewards"].is_null());  // no band holds 150
    EXPECT_EQ(view["rivals"][1]["name"], "山贼小队");     // the non-player team's own record
    EXPECT_EQ(view["rivals"][1]["level"], 9);             // at its arena level
    EXPECT_EQ(view["rivals"][1]["baseNpcId"], 3002);
    EXPECT_EQ(view["peakers"][0]["role.id"], 7);
    EXPECT_EQ(ArenaModels::roleInfo()["ranking"], 8);
    // Row 1: no life left; row 2: price 200 above 199 prestige; rows 3 (600) and 6 too; row 5 open.
    EXPECT_EQ(left("lock"), Json({true, true, true, false, true}));
    EXPECT_EQ(ArenaModels::find(1)->field("intro"), "体力丹，立即恢复体力");
}

TEST_F(ArenaTest, ExchangeLowersTheLimitAndLocksAtZero) {
    // Set before the load, so that prestige does not lock row 1 and only its life limit can.
    qz::RoleModels::curRole()->set("prestige", 1000);
    qz::RoleModels::curRole()->save();
    ArenaModels::load();
    answer("ARENA.enter", {{"message", 1}, {"lifeBuyInfoList", {{{"id", 1}, {"num", 2}}}}});
    auto row = ArenaModels::find(1);
    EXPECT_EQ(row->field("life_times"), 3);
    EXPECT_EQ(row->field("lock"), false);
    int exchanged = 0;
    row->bind("exchanged", [&] { ++exchanged; });
    row->exchange(3);
    EXPECT_EQ(answer("ARENA.exchangeNature", {{"message", 1}}), Json({{"baseShopId", 1}, {"count", 3}}));
    // The row is looked up again, so the check covers what the store holds and not just the
    // handle. The limit went 5 - 2 = 3 on entering, then 3 - 3 = 0.
    EXPECT_EQ(ArenaModels::find(1)->field("life_times"), 0);
    EXPECT_EQ(ArenaModels::find(1)->field("lock"), true);
    EXPECT_EQ(exchanged, 1);
}

TEST_F(ArenaTest, ChallengeSendsTheStoredRecordAndReportsFailure) {
    ArenaModels::challengeRole();
    EXPECT_TRUE(session.sent.empty());  // nothing stored yet

    // A bare number becomes the stored record {"ranking": 5}, which the later call without an
    // argument sends again.
    ArenaModels::challengeRole(Json(5));
    EXPECT_EQ(answer("ARENA.challengeRole", {{"message", 1}, {"ranking", 5}}), Json({{"ranking", 5}}));
    ArenaModels::challengeRole();
    // The refused fight raises its own event in place of "challenged" and leaves ranking 5 in
    // place.
    EXPECT_EQ(answer("ARENA.challengeRole", {{"message", 3}}, 3), Json({{"ranking", 5}}));
    EXPECT_EQ(ArenaModels::roleInfo(), Json({{"prevRanking", nullptr}, {"ranking", 5}}));
    EXPECT_THAT(raised, ElementsAre("challenged", "fightResponseError"));
}

}  // namespace
