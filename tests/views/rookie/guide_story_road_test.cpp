#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/App.h"
#include "lib/Entry.h"
#include "models/LevelModels.h"
#include "models/RoleModels.h"
#include "models/UserModels.h"
#include "platform/UserDefault.h"
#include "platform/scene/Director.h"
#include "platform/touch/TouchInjector.h"
#include "scenes/LoginScene.h"
#include "support/FramePump.h"
#include "support/NodeSearch.h"
#include "support/WiredGameTest.h"
#include "views/ScreenHooks.h"
#include "views/ZOrderConfig.h"
#include "views/dungeon/DungeonHooks.h"
#include "views/fight/BattleWiring.h"
#include "views/fight/FightController.h"
#include "views/fight/FightPve.h"
#include "views/fight/FightWin.h"
#include "views/fight/screen/FightView.h"
#include "views/rookie/Rookie.h"
#include "views/rookie/RookieView.h"
#include "views/rookie/Story.h"
#include "views/rookie/StoryMarks.h"
#include "views/rookie/StoryView.h"
#include "views/shared/NoticeView.h"

namespace {

using qz::Json;
using testsupport::NodeSearch;

// The client as it starts, logged in to the test game server and in the main city.
class GuideStoryRoadTest : public testsupport::WiredGameTest {
protected:
    GuideStoryRoadTest() : WiredGameTest("qz_guide_story_road_") {}

    void logIn() {
        ASSERT_TRUE(logInToTheCity());
        city = platform::Director::shared().getRunningScenePtr();
        clock.advance(1.2, 0.05);  // the cloud over the city, which takes every tap, is gone
        // The announcement opens over the city at entry; the player reads and closes it.
        ASSERT_TRUE(until([] { return NodeSearch::inRunningScene<qz::NoticeView>() != nullptr; }));
        NodeSearch::inRunningScene<qz::NoticeView>()->close();
        clock.advance(0.5, 0.05);
    }
    void tapMiddle(const platform::NodePtr& node) {
        ASSERT_TRUE(node);
        const auto size = node->getContentSize();
        finger.tap(node->convertToWorldSpace({size.width / 2, size.height / 2}));
    }
    // Waits for the story's band and taps its passages away; the number of passages it showed.
    std::size_t readStory() {
        if (!testsupport::pumpUntil(
                clock, [] { return NodeSearch::inRunningScene<qz::StoryView>() != nullptr; }, 60 * 120))
            return 0;
        const std::size_t count = NodeSearch::inRunningScene<qz::StoryView>()->passages.size();
        for (int i = 0; i < 10 && NodeSearch::inRunningScene<qz::StoryView>(); ++i) {
            clock.advance(0.8, 0.05);
            finger.tap({480, 320});
        }
        return NodeSearch::inRunningScene<qz::StoryView>() ? 0 : count;
    }
    std::vector<Json> saved() const {
        std::vector<Json> ids;
        for (const auto& request : game.requests())
            if (request.service == qz::Rookie::kSaveService) ids.push_back(request.record.value("rookieId", Json()));
        return ids;
    }

    platform::ScenePtr city;
    platform::TouchInjector finger;
};

TEST_F(GuideStoryRoadTest, AGuideLeadsIntoALevelWhoseStoryIsToldOnceAndWhoseWinSavesIt) {
    logIn();
    // Guide 6 over a bare city is guide 7, which ends with a won dungeon fight.
    qz::Rookie::start(6);
    clock.advance(0.21, 0.05);
    const auto overlay = NodeSearch::inRunningScene<qz::RookieView>();
    ASSERT_TRUE(overlay);
    tapMiddle(overlay->getNode("start_btn"));
    clock.advance(0.31, 0.05);
    finger.tap({40, 40});  // its pointing step: the lower left corner
    clock.advance(0.3, 0.05);
    EXPECT_FALSE(NodeSearch::inRunningScene<qz::RookieView>());
    EXPECT_TRUE(qz::Rookie::running());

    // What the level card does: the story, then the driver of level 1002 (teams 3002, 3003).
    const auto level = qz::LevelModels::find(1002);
    ASSERT_TRUE(level);
    qz::fight::BattleWiring::context().seed(42);
    qz::DungeonHooks::shared().storyLoad();
    qz::FightPve::Options options;
    options.record = level;
    options.npc_teams = *level->getTeams("normal");
    options.level_id = 1002;
    options.star = 2;
    std::weak_ptr<qz::FightPve> driver = qz::FightPve::create(options);

    EXPECT_EQ(readStory(), 2u) << "entering the level";
    EXPECT_EQ(readStory(), 3u) << "before wave 2 (team 3003)";
    EXPECT_EQ(readStory(), 2u) << "after the last wave";
    ASSERT_TRUE(until([] { return NodeSearch::inRunningScene<qz::FightWin>() != nullptr; }));
    EXPECT_EQ(last("INSTANCE.fightNpc").record.value("endType", 0), 1);
    ASSERT_TRUE(until([&] { return saved() == std::vector<Json>{7}; }));
    EXPECT_FALSE(qz::Rookie::running());

    // Every story point read: the role's record is "#", flushed.
    const auto marks = qz::StoryMarks::parse(platform::UserDefault(folder).getStringForKey(qz::Story::kReaderKey));
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_TRUE(marks.begin()->second.all);

    const auto win = NodeSearch::inRunningScene<qz::FightWin>();
    clock.advance(2);
    tapMiddle(win->getNode("confirm_btn"));
    ASSERT_TRUE(until([&] { return platform::Director::shared().getRunningScenePtr() == city; }));
    EXPECT_TRUE(until([&] { return driver.expired(); }));
    EXPECT_FALSE(qz::app().hasListener("startFight"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(GuideStoryRoadTest, AGuideLineScrollsTheRealCityToItsRightEnd) {
    logIn();
    const auto& mainCity = qz::ScreenHooks::shared().mainCity;
    ASSERT_TRUE(mainCity);
    platform::Node* streets = mainCity();
    ASSERT_TRUE(streets);
    const double before = streets->getPositionX();
    // A popup covers the city, so guide 5 runs as it is: one line with `scale_side` 2.
    auto popup = platform::Node::create();
    city->addChild(popup, qz::ZOrderConfig::Mask);
    qz::Rookie::start(5);
    clock.advance(0.31, 0.05);
    const auto overlay = NodeSearch::inRunningScene<qz::RookieView>();
    ASSERT_TRUE(overlay);
    tapMiddle(overlay->getNode("start_btn"));
    clock.advance(0.5, 0.05);
    EXPECT_LT(streets->getPositionX(), before) << "the right end comes into view";
    EXPECT_FALSE(console.contains("MainScene.scrollToRight is not available yet"));
    ASSERT_TRUE(until([&] { return saved() == std::vector<Json>{5}; }));
}

}  // namespace
