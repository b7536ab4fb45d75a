#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib/App.h"
#include "lib/Entry.h"
#include "models/LevelModels.h"
#include "models/RoleModels.h"
#include "models/UserModels.h"
#include "platform/scene/Director.h"
#include "platform/touch/TouchInjector.h"
#include "scenes/LoginScene.h"
#include "scenes/MainScene.h"
#include "support/FramePump.h"
#include "support/NodeSearch.h"
#include "support/WiredGameTest.h"
#include "views/fight/BattleWiring.h"
#include "views/fight/FightController.h"
#include "views/fight/FightPve.h"
#include "views/fight/FightWin.h"
#include "views/fight/screen/FightView.h"

namespace {

using qz::Json;

// The client as it starts, logged in to the test game server and in the (stand-in) main city.
class FightPveRoadTest : public testsupport::WiredGameTest {
protected:
    FightPveRoadTest() : WiredGameTest("qz_fight_pve_road_") {}
    ~FightPveRoadTest() override { qz::fight::FightController::is_auto() = false; }

    void logIn() {
        ASSERT_TRUE(qz::Entry::runStage(qz::Entry::kApp));
        ASSERT_TRUE(untilNewLogin());
        const auto scene = running<qz::LoginScene>();
        qz::UserModels::user()->setUserIdentify("u-42");
        scene->load();
        scene->onLogin();
        ASSERT_TRUE(testsupport::pumpUntil(
            clock, [] { return running<qz::MainScene>() != nullptr; }, 1200));
    }
    static int fightNpcs(const testsupport::TestGameServer& server) {
        int n = 0;
        for (const auto& r : server.requests()) n += r.service == "INSTANCE.fightNpc";
        return n;
    }

    platform::TouchInjector finger;
};

TEST_F(FightPveRoadTest, ALevelOfTheServersDungeonIsFoughtWaveByWaveAndWon) {
    logIn();
    const auto city = platform::Director::shared().getRunningScenePtr();
    // Level 1002 of the server's chapter 1, normal: the teams 3002 and 3003.
    const auto level = qz::LevelModels::find(1002);
    ASSERT_TRUE(level);
    const Json teams = *level->getTeams("normal");
    ASSERT_EQ(teams, Json::array({3002, 3003}));
    qz::fight::BattleWiring::context().seed(42);

    int waves = 0;
    qz::app().bind("fight_map_move_start", [&] { ++waves; });
    qz::FightPve::Options options;
    options.record = level;
    options.npc_teams = teams;
    options.level_id = 1002;
    options.star = 2;
    auto driver = qz::FightPve::create(options);
    std::weak_ptr<qz::FightPve> watched = driver;
    driver.reset();  // the driver keeps itself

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

    const auto win = testsupport::NodeSearch::inRunningScene<qz::FightWin>();
    ASSERT_EQ(win->rewards.size(), 2u) << "the award's two equipment pieces";
    clock.advance(2);
    const auto confirm = win->getNode("confirm_btn");
    finger.tap(
        confirm->convertToWorldSpace({confirm->getContentSize().width / 2, confirm->getContentSize().height / 2}));
    ASSERT_TRUE(testsupport::pumpUntil(
        clock, [&] { return platform::Director::shared().getRunningScenePtr() == city; }, 60));
    ASSERT_TRUE(watched.lock());
    EXPECT_FALSE(watched.lock()->released());
    EXPECT_TRUE(testsupport::pumpUntil(
        clock, [&] { return watched.expired(); }, 90))
        << "released a second later";
    EXPECT_TRUE(qz::fight::BattleWiring::context().HeroModels.units().empty());
    EXPECT_TRUE(errors.empty());
}

}  // namespace
