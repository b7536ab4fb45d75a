/*
 * Builds the world map and the chapter pages from small hand-made campaigns and checks what they
 * draw: cards, pointer, joining lines, star slots, locks and chests. Level data is loaded through
 * the fixture before a view is created, and later changes are made on the models and saved.
 * Redraws and animations move when a test runs a frame or advances the clock, so the order of
 * save, frame and check matters. Chest claims go through a session whose answers the test
 * supplies. The last test follows gotoIt from the map through the chapter page to the level card.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "lib/NodeExt.h"
#include "platform/scene/ScrollView.h"
#include "platform/scene/Sprite.h"
#include "views/FeatureBgView.h"
#include "views/ZOrderConfig.h"
#include "views/common/DragonBonesNode.h"
#include "views/dungeon/DungeonFixture.h"
#include "views/dungeon/DungeonInfo.h"
#include "views/dungeon/DungeonLevelInfo.h"
#include "views/dungeon/DungeonLevelItem.h"
#include "views/dungeon/DungeonLevelView.h"
#include "views/dungeon/DungeonMapView.h"
#include "views/dungeon/DungeonRewardTip.h"

namespace {

using dungeontest::DungeonFixture;
using qz::DungeonLevelView;
using qz::DungeonMapView;
using qz::Json;
using qz::LevelChapterModels;
using qz::LevelModels;

struct DungeonMapsTest : DungeonFixture {
    // Chapter 1 all starred; chapter 2 reached with 1012 and 1013 unstarred; chapter 3 unreached.
    void loadCampaign() {
        // Chapter 3 is in the data yet counts as unreached: it takes the easy star on 1013 to open
        // it, not a listed level. The world map test relies on this to see a third card appear
        // later.
        load(Json::array({chapter(1, {level(1001, 0, 1), level(1002, 0, 1), level(1003, 0, 1)}),
                          chapter(2, {level(1011, 0, 1), level(1012, 0, 0), level(1013, 0, 0)}),
                          chapter(3, {level(1021, 0, 0)})}));
    }
    static std::shared_ptr<DungeonMapView> map() { return DungeonMapView::createWithFillBg(); }
    // Returns a copy, so an offset read earlier keeps its value while the view scrolls and the two
    // can be compared.
    static platform::Vec2 offset(const qz::CCBLayer& view, const std::string& scroll) {
        return view.getNode<platform::ScrollView>(scroll)->getContentOffset();
    }
};

TEST_F(DungeonMapsTest, TheWorldMapDrawsReachedChaptersWithThePointerOnTheLastUnstarredOne) {
    loadCampaign();
    auto view = map();
    // Card positions are checked as shares of the map's own size, whatever that is: a width of
    // 2000 would put chapter 2 at x 1000.
    const platform::Size size = view->map()->getContentSize();
    ASSERT_EQ(view->cards.size(), 2u) << "chapter 3 is not reached";
    const double xs[] = {0.25, 0.5}, ys[] = {0.3, 0.55};
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(view->cards[i]->getPositionX(), size.width * xs[i], 1e-6);
        EXPECT_NEAR(view->cards[i]->getPositionY(), size.height * ys[i], 1e-6);
    }
    ASSERT_TRUE(view->pointer->isVisible());
    EXPECT_NEAR(view->pointer->getPositionX(), size.width * 0.5, 1e-6);
    // No frame has run since the map was built, so the pointer is still at its resting height, 100
    // above the card. Once time passes it bobs, and this exact check could miss.
    EXPECT_NEAR(view->pointer->getPositionY(), size.height * 0.55 + 100, 1e-6);
    // Guards the dereference below; marked is empty when no chapter gets the pointer.
    ASSERT_TRUE(view->marked);
    EXPECT_NEAR(view->marked->x, size.width * 0.5, 1e-6);
    auto card = std::dynamic_pointer_cast<qz::DungeonInfo>(view->cards[1]);
    EXPECT_EQ(text(*card, "name"), "第2章 讨伐董卓");
    // The 1 is the easy star of 1011; 1012 and 1013 add none yet.
    EXPECT_EQ(text(*card, "stars_text"), "1/9");

    // The easy star on 1013 opens chapter 3: its card comes with the next redraw, once a frame.
    const int before = view->redraws;
    for (int id : {1012, 1013}) {
        auto level = LevelModels::find(id);
        level->set("npcStatus1", 1);
        level->save();
    }
    // Checked before a frame passes: a save leaves the drawn cards as they were. With a redraw for
    // each save the counter below would rise by 2.
    EXPECT_EQ(view->cards.size(), 2u);
    frame();
    EXPECT_EQ(view->redraws, before + 1) << "two saves, one redraw";
    EXPECT_EQ(view->cards.size(), 3u);
}

TEST_F(DungeonMapsTest, AllStarredShowsNoPointerAndDoesNotScroll) {
    load(Json::array({chapter(1, {level(1001, 0, 1), level(1002, 0, 1), level(1003, 0, 1)})}));
    auto view = map();
    // Leaves time for a scroll on opening to finish, so the offset read below is a settled one.
    clock.advance(1, 1.0 / 60);
    EXPECT_EQ(view->cards.size(), 1u);
    EXPECT_FALSE(view->pointer->isVisible());
    EXPECT_FALSE(view->marked);
    const auto before = offset(*view, "scroll");
    // Asks for the scroll directly. With nothing marked there is no target, so the offset must
    // still be the same a second later.
    view->showMoveTo();
    clock.advance(1, 1.0 / 60);
    EXPECT_EQ(offset(*view, "scroll"), before);
}

TEST_F(DungeonMapsTest, TheEliteButtonNeedsTheEliteLevel) {
    loadFresh();
    EXPECT_TRUE(visible(*map(), "elite_btn"));
    role({{"level", 5}});
    // map() builds a new view for this check, so it covers the button's state at creation, not an
    // open map following the role.
    EXPECT_FALSE(visible(*map(), "elite_btn"));
}

TEST_F(DungeonMapsTest, TheCloudTransitionBlocksTouchesUntilAfterTheCloudsOpen) {
    // The cloud's skeleton, as the client's start-up makes it.
    qz::AppHooks::shared().newSkeleton = [](const std::string& name, const std::string& folder) -> platform::NodePtr {
        // The arguments swap places: the hook is handed name then folder, create takes folder then
        // name. Both are strings, so a wrong order would still compile.
        return qz::DragonBonesNode::create(folder, name);
    };
    loadFresh();
    const auto cloud = qz::app().getCloudEffect();
    // Counts the direct children of the running scene at the MarkView order, each match adding 1.
    // Looking at the scene rather than at a view also catches a second blocker left by the
    // repeated create().
    auto blockers = [] {
        int n = 0;
        for (const auto& child : platform::Director::shared().getRunningScene()->getChildren())
            n += child->getLocalZOrder() == qz::ZOrderConfig::MarkView;
        return n;
    };
    DungeonMapView::create();
    DungeonMapView::create();  // a second one while the first runs does nothing
    EXPECT_EQ(blockers(), 1);
    EXPECT_EQ(cloud->getParent(), platform::Director::shared().getRunningScene());
    // "Close" lasts 0.9 s, "Open" 1.2 s: the map comes at 0.9, the cloud goes at 0.9 + 0.8 and
    // the blocker 0.2 s later.
    clock.advance(0.85, 1.0 / 60);
    // At 0.85 s the clouds are still closing. The map may exist by now but must not be on show;
    // hasInstance() is asked first so that getInstance() runs only when there is one.
    EXPECT_FALSE(DungeonMapView::hasInstance() && DungeonMapView::getInstance()->getParent());
    clock.advance(0.1, 1.0 / 60);
    EXPECT_EQ(all<DungeonMapView>().size(), 1u);
    // This brings the time to 1.75 s: past 1.7, when the cloud leaves, and short of 1.9, when the
    // blocker does. The next three checks look at that gap.
    clock.advance(0.8, 1.0 / 60);
    EXPECT_EQ(cloud->getParent(), nullptr) << "taken off, not destroyed";
    EXPECT_EQ(blockers(), 1);
    EXPECT_TRUE(DungeonMapView::transitionRunning());
    // Now 1.95 s, past the 1.9 at which the blocker goes.
    clock.advance(0.2, 1.0 / 60);
    EXPECT_EQ(blockers(), 0);
    EXPECT_FALSE(DungeonMapView::transitionRunning());

    // Starts a new transition although a map has already been opened: what holds back a create()
    // is a running transition, not an existing map.
    DungeonMapView::create();
    EXPECT_EQ(qz::app().getCloudEffect(), cloud) << "the same cloud serves the next transition";
    EXPECT_EQ(cloud->getParent(), platform::Director::shared().getRunningScene());
}

TEST_F(DungeonMapsTest, WithoutACloudSkeletonTheStepsRunOnTheNextFrames) {
    loadFresh();
    DungeonMapView::create();
    // There is no closing animation to wait for, so three frames are enough to bring the map.
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(all<DungeonMapView>().size(), 1u);
    EXPECT_TRUE(DungeonMapView::transitionRunning()) << "the blocker stays its 0.2 s";
    clock.advance(0.25, 1.0 / 60);
    EXPECT_FALSE(DungeonMapView::transitionRunning());
}

TEST_F(DungeonMapsTest, TheChapterPageDrawsReachedLevelsJoinedByLines) {
    // 1002 has no star, so 1003 is not reached.
    load(Json::array({chapter(1, {level(1001, 0, 1), level(1002, 0, 0)})}));
    auto page = DungeonLevelView::createInBgFill({{"record", {{"id", 1}}}});
    ASSERT_EQ(page->points.size(), 2u);
    ASSERT_EQ(page->lines.size(), 1u);
    const auto& line = page->lines[0];
    // The two points lie 160 apart across and 40 in height, so the line is sqrt(160² + 40²), about
    // 164.9, long and turned by atan2(40, 160), about 14.04 degrees.
    EXPECT_NEAR(line->getContentSize().width, std::hypot(160, 40), 1e-6);
    EXPECT_NEAR(line->getContentSize().height, 32, 1e-6);
    EXPECT_NEAR(line->getRotation(), std::atan2(40, 160) * 180 / std::acos(-1), 1e-6);
    // The x values step by 160: the line sits at 280, the pointer at 440 and the chapter's last
    // level at 600.
    EXPECT_NEAR(line->getPositionX(), 280, 1e-6);
    EXPECT_NEAR(page->getNode<platform::ScrollView>("scrollview")->getContainerSize().width, 600 + 230, 1e-6)
        << "the last level's x, reached or not";
    ASSERT_TRUE(page->pointer->isVisible());
    EXPECT_NEAR(page->pointer->getPositionX(), 440, 1e-6);
    EXPECT_NEAR(page->pointer->getPositionY(), 250, 1e-6);
}

TEST_F(DungeonMapsTest, ALevelPointShowsItsStarSlotsOrItsLock) {
    load(Json::array(
        {chapter(1, {level(1001, 0, 1), level(1002, 0, 1), level(1003, 0, 1, 1)}), chapter(2, {level(1011, 0, 0)})}));
    struct Case {
        int id;
        // The width follows the slots a level has, not the stars won: 1001 and 1002 both have one
        // star lit but measure 40 and 90.
        double width;
        int lit;
    } cases[] = {{1001, 40, 1}, {1002, 90, 1}, {1003, 140, 2}};
    for (const auto& c : cases) {
        auto point = qz::CCBLayer::create<qz::DungeonLevelInfo>(Json{{"record", {{"id", c.id}}}});
        EXPECT_NEAR(point->getNode("stars_layer")->getContentSize().width, c.width, 1e-6) << c.id;
        int lit = 0;
        for (int i = 1; i <= 3; ++i) {
            auto slot = point->getNode("star" + std::to_string(i));
            // The lit star is the slot's first child. A hidden slot ends the test early and adds
            // 0, whatever its child shows.
            lit += slot->isVisible() && slot->getChildren().front()->isVisible();
        }
        EXPECT_EQ(lit, c.lit) << c.id;
        EXPECT_FALSE(visible(*point, "lock_txt"));
    }

    // 1011 opens at level 12: a role at 10 sees the lock, and the point still opens the card.
    role({{"level", 10}});
    auto page = DungeonLevelView::createInBgFill({{"record", {{"id", 2}}}});
    ASSERT_EQ(page->points.size(), 1u);
    auto point = std::dynamic_pointer_cast<qz::DungeonLevelInfo>(page->points[0]);
    EXPECT_EQ(text(*point, "lock_txt"), "Lv.12 解锁");
    EXPECT_FALSE(visible(*point, "stars_layer"));
    qz::NodeExt(point).triggerTap();
    ASSERT_EQ(all<qz::DungeonLevelItem>().size(), 1u);
    EXPECT_EQ(all<qz::DungeonLevelItem>()[0]->record->id(), 1011);
}

TEST_F(DungeonMapsTest, TheChestBarPlacesChestsByTheirShareOfTheTop) {
    load(Json::array({chapter(1, {level(1001, 0, 1), level(1002, 0, 1, 1), level(1003, 0, 1, 1)})}));
    auto chapter1 = LevelChapterModels::find(1);
    // The stars won are 1 + 2 + 2 = 5, exactly what chest 1 asks, so reaching the number is
    // enough. Chests 2 and 3 stay unearned.
    chapter1->set("awards",
                  Json::array({{{"id", 1}, {"star", 5}}, {{"id", 2}, {"star", 10}}, {{"id", 3}, {"star", 15}}}));
    // Chest 3 counts as claimed through this list alone, though 5 stars would not earn it.
    chapter1->set("opened_awards", Json::array({3}));
    chapter1->save();
    auto page = DungeonLevelView::createInBgFill({{"record", {{"id", 1}}}});
    EXPECT_EQ(text(*page, "stars_text"), "5/15");
    // The highest chest, at 15, sets the bar's full length: 5 stars fill a third of it, and chest
    // 2 at 10 stands two thirds along.
    EXPECT_NEAR(page->bar->getPercentage(), 5.0 / 15 * 100, 1e-6);
    EXPECT_TRUE(visible(*page, "box_3")) << "ThreeBoxes";
    const double width = page->getNode("bar_pos")->getContentSize().width;
    EXPECT_NEAR(page->getNode("box_2")->getPositionX(), width * 10 / 15, 1e-6);
    // Chest 1 earned and unclaimed, chest 2 neither, chest 3 claimed.
    struct Case {
        int chest;
        // glow stands for both boxeffect and get_ on the page. button is the chest itself, which
        // stays enabled while unearned and goes off once claimed. get is the claim button inside
        // the tip, enabled just for the earned, unclaimed chest.
        bool glow, button, get;
    } cases[] = {{1, true, true, true}, {2, false, true, false}, {3, false, false, false}};
    for (const auto& c : cases) {
        const std::string i = std::to_string(c.chest);
        EXPECT_EQ(visible(*page, "boxeffect" + i), c.glow) << c.chest;
        EXPECT_EQ(visible(*page, "get_" + i), c.glow) << c.chest;
        EXPECT_EQ(enabled(*page, "box" + i + "_a"), c.button) << c.chest;
        auto tip = qz::DungeonRewardTip::open(chapter1, c.chest);
        ASSERT_TRUE(tip);
        EXPECT_EQ(enabled(*tip, "get_btn"), c.get) << c.chest;
        tip->removeFromParent();
    }
    EXPECT_FALSE(qz::DungeonRewardTip::open(chapter1, 4)) << "no fourth chest";
    EXPECT_TRUE(console.contains("chapter 1 has no chest 4"));

    // No chest at all: an empty bar and no holder.
    chapter1->set("awards", Json::array());
    chapter1->save();
    // Called directly, as no frame runs after the save. An empty list has no top to divide by, so
    // the bar must be exactly 0, and the 3 still in opened_awards must not bring box_3 back.
    page->loadAwardPrompt();
    EXPECT_EQ(page->bar->getPercentage(), 0);
    for (const char* box : {"box_1", "box_2", "box_3"}) EXPECT_FALSE(visible(*page, box));
}

TEST_F(DungeonMapsTest, AClaimedChestPlaysItsFramesAndUpdatesTheMapPrompt) {
    load(Json::array({chapter(1, {level(1001, 0, 1), level(1002, 0, 1, 1), level(1003, 0, 0)})}));
    auto view = map();
    auto card = std::dynamic_pointer_cast<qz::DungeonInfo>(view->cards[0]);
    EXPECT_TRUE(visible(*card, "award_prompt")) << "3 stars earn chest 1";
    auto tip = qz::DungeonRewardTip::open(LevelChapterModels::find(1), 1);
    frame();
    // Counted after a frame, so that whatever opening the tip adds is already in and the claim's
    // frames are the one difference later.
    const std::size_t children = tip->getChildren().size();

    // A refused claim changes nothing.
    tap(*tip, "get_btn");
    ASSERT_EQ(session.sent.size(), 1u);
    EXPECT_EQ(session.sent.front().args, Json({{"rewardId", 1}}));
    session.answer(nullptr, 301);
    frame();
    // The button must be usable again after the refusal, since the same tip sends the second claim
    // below.
    EXPECT_TRUE(enabled(*tip, "get_btn"));
    EXPECT_EQ(tip->getChildren().size(), children);

    tap(*tip, "get_btn");
    session.answer(Json::object());
    EXPECT_FALSE(enabled(*tip, "get_btn"));
    EXPECT_EQ(tip->getChildren().size(), children + 1) << "the claim's frames";
    frame();
    // Fetched from the view again: a redraw can put new cards in the list, and the old pointer
    // would then show an outdated prompt.
    card = std::dynamic_pointer_cast<qz::DungeonInfo>(view->cards[0]);
    EXPECT_FALSE(visible(*card, "award_prompt"));
}

TEST_F(DungeonMapsTest, IsLockAndGotoIt) {
    load(Json::array({chapter(1, {level(1001, 0, 1), level(1002, 0, 0)})}));
    struct Case {
        // sequence is the level's place in its chapter, counted from 1: {1, 2} is 1002, open
        // because 1001 has its star, while {1, 3} waits for the star 1002 lacks.
        int chapter, sequence;
        bool locked;
    } cases[] = {{2, 1, true}, {1, 3, true}, {99, 1, true}, {1, 2, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(DungeonMapView::isLock(c.chapter, c.sequence), c.locked) << c.chapter << "/" << c.sequence;
        DungeonMapView::gotoIt(c.chapter, c.sequence);
        // A locked target must open no map. The one open target has to come last, because its map
        // stays and would make this check fail for a locked case after it.
        EXPECT_EQ(all<DungeonMapView>().empty(), c.locked) << c.chapter << "/" << c.sequence;
    }
    EXPECT_TRUE(console.contains("chapter 99 is not in the dungeon: counted as locked"));
    // The reached target: the map as the only page, the chapter page over it, the card of 1002.
    auto container = qz::FeatureBgView::getInstance();
    ASSERT_EQ(container->sub_views.size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<DungeonMapView>(container->sub_views[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<DungeonLevelView>(container->sub_views[1]));
    ASSERT_EQ(all<qz::DungeonLevelItem>().size(), 1u);
    EXPECT_EQ(all<qz::DungeonLevelItem>()[0]->record->id(), 1002);

    // The item sources reach the same through the hooks the wiring filled.
    EXPECT_TRUE(qz::ScreenHooks::shared().dungeonIsLock(2, 1));
    EXPECT_FALSE(qz::ScreenHooks::shared().dungeonIsLock(1, 1));
}

}  // namespace
