/*
 * Plays one dungeon fight through the real client and test server: log in, start level 1002, meet
 * the robber, watch his replay, take the award, march on to the win. The fight runs on the pumped
 * clock, so each stage waits for a condition within a frame limit before the next tap. The dungeon
 * screen stays alive under the replay, hidden, and must come back unpaused once the award is
 * confirmed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib/App.h"
#include "lib/Entry.h"
#include "models/LevelModels.h"
#include "models/UserModels.h"
#include "platform/scene/Director.h"
#include "platform/scene/Label.h"
#include "platform/touch/TouchInjector.h"
#include "scenes/LoginScene.h"
#include "scenes/MainScene.h"
#include "support/FramePump.h"
#include "support/NodeSearch.h"
#include "support/WiredGameTest.h"
#include "views/dungeon/DungeonHooks.h"
#include "views/dungeonEvent/DungeonEventView.h"
#include "views/dungeonEvent/RobAwardView.h"
#include "views/dungeonEvent/RobEventOccur.h"
#include "views/fight/BattleWiring.h"
#include "views/fight/FightController.h"
#include "views/fight/FightPve.h"
#include "views/fight/FightWin.h"
#include "views/fight/screen/FightView.h"

namespace {

using gameserver::DungeonEventFixture;
using qz::Json;
using testsupport::NodeSearch;

// The client as it starts, logged in to the test game server and in the main city, fighting a level
// of the server's dungeon that meets the robber.
class DungeonEventRoadTest : public testsupport::WiredGameTest {
protected:
    DungeonEventRoadTest() : WiredGameTest("qz_dungeon_event_road_") {}
    // is_auto() hands out a reference to state shared by fights, so clearing it keeps a later test
    // from starting with auto play left on.
    ~DungeonEventRoadTest() override { qz::fight::FightController::is_auto() = false; }

    // A failed ASSERT here leaves this helper but not the calling test, which would go on without
    // the main city.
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
    bool until(const std::function<bool()>& done, int frames = 600) {
        return testsupport::pumpUntil(clock, done, frames);
    }
    // Taps the centre of the node, then runs 0.1 s in 0.02 s steps so that what the tap starts can
    // take effect.
    void tap(const platform::NodePtr& node) {
        ASSERT_TRUE(node);
        const auto size = node->getContentSize();
        finger.tap(node->convertToWorldSpace({size.width / 2, size.height / 2}));
        clock.advance(0.1, 0.02);
    }

    platform::TouchInjector finger;
};

TEST_F(DungeonEventRoadTest, TheRobberIsFoughtOverTheDungeonFightAndTheMarchGoesOnToTheWin) {
    logIn();
    const auto level = qz::LevelModels::find(1002);
    ASSERT_TRUE(level);
    // A fixed seed makes the battle's draws repeat, and the win and frame limits below rely on
    // that.
    qz::fight::BattleWiring::context().seed(42);
    // As the level card does before a normal fight.
    qz::DungeonHooks::shared().eventLoad();
    qz::FightPve::Options options;
    options.record = level;
    options.npc_teams = *level->getTeams("normal");
    options.level_id = 1002;
    options.star = 2;
    options.event = DungeonEventFixture::record(4);
    // Held weakly so that the test does not keep the driver alive, which lets expired() show its
    // release at the end.
    std::weak_ptr<qz::FightPve> driver = qz::FightPve::create(options);

    // Two waves: the event comes in the first.
    ASSERT_TRUE(until([] { return qz::DungeonEventView::window() != nullptr; }, 60 * 20));
    const auto view = qz::DungeonEventView::view();
    ASSERT_TRUE(view);
    EXPECT_EQ(view, driver.lock()->fightView);
    EXPECT_EQ(view->getNode<platform::Label>("event_name")->getString(), "路人甲");
    const auto rob = std::dynamic_pointer_cast<qz::RobEventOccur>(qz::DungeonEventView::window());
    ASSERT_TRUE(rob);
    clock.advance(1.2, 0.02);
    tap(rob->getNode("attack_btn"));
    ASSERT_TRUE(until([&] { return !game.requests().empty() && last("INSTANCE.triggerEvent").record.is_object(); }));
    EXPECT_EQ(last("INSTANCE.triggerEvent").record,
              (Json{{"type", 4}, {"questionId", DungeonEventFixture::kRobberId}, {"correct", 0}}));
    EXPECT_FALSE(view->getNode("fight_layer")->isVisible());

    // The server's pushed report is replayed over the dungeon fight, which ends it with "pvp_end".
    int ends = 0;
    qz::app().bind("pvp_end", [&] { ++ends; });
    // The two screens stand together only for a while, so the predicate samples them as it is
    // polled and remembers a sighting; by the time the award shows, one is left.
    bool overlaid = false;
    ASSERT_TRUE(until(
        [&] {
            overlaid = overlaid || shown<qz::FightView>().size() == 2;
            return NodeSearch::inRunningScene<qz::RobAwardView>() != nullptr;
        },
        60 * 60));
    EXPECT_TRUE(overlaid);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(shown<qz::FightView>().size(), 1u);
    const auto award = NodeSearch::inRunningScene<qz::RobAwardView>();
    EXPECT_EQ(award->getNode<platform::Label>("tip")->getString(), "你打败了玩家，得到了以下物品");
    clock.advance(1.2, 0.02);
    tap(award->getNode("confirm_btn"));
    EXPECT_TRUE(view->getNode("fight_layer")->isVisible());
    EXPECT_FALSE(view->_pause);

    ASSERT_TRUE(until([] { return NodeSearch::inRunningScene<qz::FightWin>() != nullptr; }, 60 * 240));
    // The level and star given in the options come back in the final report.
    EXPECT_EQ(last("INSTANCE.fightNpc").record, (Json{{"baseInstanceNpcId", 1002}, {"star", 2}, {"endType", 1}}));
    clock.advance(2, 0.02);
    tap(NodeSearch::inRunningScene<qz::FightWin>()->getNode("confirm_btn"));
    // EXPECT, not ASSERT, so that a failure still reaches the release below.
    EXPECT_TRUE(until([&] { return driver.expired(); }, 120)) << "the driver is released back in the city";
    EXPECT_TRUE(errors.empty());
    // The driver holds itself until it is released (the dialog's confirm would do it).
    if (const auto fight = driver.lock()) fight->release();
}

}  // namespace
