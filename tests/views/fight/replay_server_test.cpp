/*
 * Takes one arena replay through the wired client from the server's push back to the main city.
 * The test server pushes a lottery and a fight report, the client plays the report in a battle
 * scene, and the handler bound to fight_play_end creates the result from what the dispatcher kept.
 * Closing that result calls the continuation received as the event's first argument, after which
 * the replay is released. Waiting is done by pumping frames on the fixture's clock, so the steps
 * are recorded by callbacks while until() runs.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controllers/MainController.h"
#include "data/GameConfig.h"
#include "lib/App.h"
#include "lib/EventArgs.h"
#include "lib/StoreRegistry.h"
#include "models/RoleModels.h"
#include "platform/scene/Director.h"
#include "platform/scene/Scene.h"
#include "platform/touch/TouchInjector.h"
#include "scenes/GameHooks.h"
#include "server/PushFixtures.h"
#include "support/FramePump.h"
#include "support/NodeSearch.h"
#include "support/WiredGameTest.h"
#include "views/common/TurnTable.h"
#include "views/fight/PVPResult.h"
#include "views/fight/screen/FightView.h"

namespace {

using gameserver::PushFixtures;
using qz::Json;
using testsupport::NodeSearch;

// The client as it wires itself, in the game on the test server with the main city shown.
class ReplayServerTest : public testsupport::WiredGameTest {
protected:
    ReplayServerTest() : WiredGameTest("qz_replay_") {
        // A constructor cannot use ASSERT macros, so the outcome is kept here and the test asserts
        // it before anything else.
        entered = enterGameWithTables();
        if (entered && qz::GameHooks::shared().showMainScene) qz::GameHooks::shared().showMainScene();
        until([] { return bool(qz::app().mainScene.lock()); });
    }
    ~ReplayServerTest() override { qz::StoreRegistry::destroyAll(); }

    bool until(const std::function<bool()>& done, int frames = 1200) {
        return testsupport::pumpUntil(clock, done, frames);
    }
    static bool fightRunning() {
        const auto* scene = platform::Director::shared().getRunningScene();
        return scene && scene->getTag() == qz::FightView::FIGHT_SCENE_TAG;
    }
    // The touch goes to the middle of the node, turned from its own space into world space: (50,
    // 20) for a size of 100 by 40. With a null node ASSERT_TRUE leaves just this helper, so the
    // test runs on after the failure.
    void tap(const platform::NodePtr& node) {
        ASSERT_TRUE(node);
        const auto size = node->getContentSize();
        finger.tap(node->convertToWorldSpace({size.width / 2, size.height / 2}));
        clock.advance(0.2, 1.0 / 60);
    }

    bool entered = false;
    platform::TouchInjector finger;
};

TEST_F(ReplayServerTest, APushedFightReplaysThenItsResultAndLotteryLeadBackToTheCity) {
    ASSERT_TRUE(entered);
    ASSERT_TRUE(qz::app().mainScene.lock());
    auto* dispatcher = qz::MainController::getInstance();
    ASSERT_NE(dispatcher, nullptr);

    // What the arena screen does: the result over the replay, and on its close the continuation.
    std::function<void()> next;
    std::vector<std::string> steps;
    dispatcher->bind("fight_play_end", [&](const qz::Args& a) {
        steps.push_back("fight_play_end");
        next = qz::arg<std::function<void()>>(a, 0);
        // The first read of the result; the second one, at the end of the test, must find the
        // lottery gone.
        const auto [info, lottery] = dispatcher->getLastFightResult();
        auto result = qz::PVPResult::createView({{"type", "arena"}, {"info", info}, {"lottery", lottery}});
        result->bind("close", [&] {
            steps.push_back("close");
            next();
        });
    });
    dispatcher->bind("fight_view_released", [&] { steps.push_back("fight_view_released"); });

    const Json me = qz::RoleModels::curRole()->field("id");
    game.push("FIGHT.callFromServer101", PushFixtures::lottery());
    game.push("FIGHT.callFromServer100", PushFixtures::replay(me, 5));
    ASSERT_TRUE(until(fightRunning));
    EXPECT_TRUE(dispatcher->in_pvp);
    const auto* fightScene = platform::Director::shared().getRunningScene();

    ASSERT_TRUE(until([] { return bool(NodeSearch::inRunningScene<qz::PVPResult>()); }, 60 * 30));
    EXPECT_EQ(steps, (std::vector<std::string>{"fight_play_end"}));
    // An unchanged scene shows that the result lies over the replay and does not replace it.
    EXPECT_EQ(platform::Director::shared().getRunningScene(), fightScene);
    const auto result = NodeSearch::inRunningScene<qz::PVPResult>();
    EXPECT_TRUE(result->win);
    EXPECT_EQ(result->info["rival"], 5);
    ASSERT_TRUE(result->getNode("turntable")->isVisible());

    // The chest, then confirm: the replay scene goes, and once the city is back the replay is released.
    clock.advance(0.5, 1.0 / 60);
    tap(result->getNode<qz::TurnTable>("turntable")->getNode("chest_sp_2"));
    clock.advance(1, 1.0 / 60);
    tap(result->getNode("confirm_btn"));
    // Both close and fight_view_released have to arrive in the frames pumped here before their
    // order is compared.
    ASSERT_TRUE(until([&] { return steps.size() == 3; }));
    EXPECT_EQ(steps, (std::vector<std::string>{"fight_play_end", "close", "fight_view_released"}));
    EXPECT_FALSE(fightRunning());
    EXPECT_FALSE(dispatcher->in_pvp);
    EXPECT_EQ(dispatcher->getLastFightResult().second, Json());  // the lottery is taken once
}

}  // namespace
