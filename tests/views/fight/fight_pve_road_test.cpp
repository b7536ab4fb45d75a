/*
 * One level is played from login to the return to the city, with no step of the battle forced by
 * the test. It follows the two waves, the outcome sent to the server, the effect of the reply on
 * the level and the role, and the win dialog. The end checks the driver's lifetime: it outlives
 * the scene change for a while, then releases itself and leaves the battle context empty.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/scene/Director.h"
#include "support/FramePump.h"
#include "support/NodeSearch.h"
#include "views/fight/FightPveRoadTest.h"

namespace {

using qz::Json;
using qz::fight::test::FightPveRoadTest;

TEST_F(FightPveRoadTest, ALevelOfTheServersDungeonIsFoughtWaveByWaveAndWon) {
    logIn();
    const auto city = platform::Director::shared().getRunningScenePtr();
    // Level 1002 of the server's chapter 1, normal: the teams 3002 and 3003.
    const auto level = qz::LevelModels::find(1002);
    ASSERT_TRUE(level);
    const Json teams = *level->getTeams("normal");
    ASSERT_EQ(teams, Json::array({3002, 3003}));
    // A fixed seed makes the battle's random draws repeatable, so the win does not depend on
    // chance. It must be set before the fight starts.
    qz::fight::BattleWiring::context().seed(42);

    int waves = 0;
    qz::app().bind("fight_map_move_start", [&] { ++waves; });
    // The 2 passed here comes back as `star` in the sent record and as the suffix of `npcStatus2`
    // on the level.
    auto driver = fight(level, teams, 2);
    std::weak_ptr<qz::FightPve> watched = driver;
    driver.reset();  // the driver keeps itself

    // The battle scene does not appear at once, so its tag is awaited before the wait for the
    // result begins.
    ASSERT_TRUE(testsupport::pumpUntil(
        clock,
        [] { return platform::Director::shared().getRunningScene()->getTag() == qz::FightView::FIGHT_SCENE_TAG; },
        600));
    ASSERT_TRUE(testsupport::pumpUntil(
        clock, [] { return testsupport::NodeSearch::inRunningScene<qz::FightWin>() != nullptr; }, 60 * 240));
    EXPECT_EQ(waves, 2);
    ASSERT_EQ(fightNpcs(game), 1);
    EXPECT_EQ(last("INSTANCE.fightNpc").record, (Json{{"baseInstanceNpcId", 1002}, {"star", 2}, {"endType", 1}}));
    EXPECT_EQ(level->get("npcStatus2"), 1);
    EXPECT_EQ(qz::RoleModels::curRole()->get("coin"), 5600) << "the reply's silver total is the role's";

    const auto win = testsupport::NodeSearch::inRunningScene<qz::FightWin>();
    ASSERT_EQ(win->rewards.size(), 2u) << "the award's two equipment pieces";
    // By now the title and both prizes have come in, and the button can be tapped.
    clock.advance(2);
    tap(*win, "confirm_btn");
    ASSERT_TRUE(testsupport::pumpUntil(
        clock, [&] { return platform::Director::shared().getRunningScenePtr() == city; }, 60));
    // The driver must still exist and be unreleased just after the city is back; otherwise the
    // wait below would prove nothing about the delay.
    ASSERT_TRUE(watched.lock());
    EXPECT_FALSE(watched.lock()->released());
    EXPECT_TRUE(testsupport::pumpUntil(
        clock, [&] { return watched.expired(); }, 90))
        << "released a second later";
    EXPECT_TRUE(qz::fight::BattleWiring::context().HeroModels.units().empty());
    EXPECT_TRUE(errors.empty());
}

}  // namespace
