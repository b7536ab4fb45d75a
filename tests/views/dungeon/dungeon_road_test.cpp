/*
 * Plays the dungeon as a player would, in the fully wired client against a test game server: log
 * in, open the map from the city, pick a chapter and a level, fight, return and mop up. Input goes
 * in as finger touches at the nodes' places on screen, time moves by pumping the clock, and
 * results are read from the scene, the models and the requests the server recorded. The steps of
 * the long test build on each other, as each works on the view the previous one opened. A second
 * test checks the enemy list on a shipped level's card.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/App.h"
#include "lib/Display.h"
#include "lib/Entry.h"
#include "lib/NodeExt.h"
#include "models/LevelChapterModels.h"
#include "models/LevelModels.h"
#include "models/RoleModels.h"
#include "models/UserModels.h"
#include "platform/scene/Director.h"
#include "platform/scene/Label.h"
#include "platform/touch/TouchInjector.h"
#include "scenes/MainScene.h"
#include "support/FramePump.h"
#include "support/NodeSearch.h"
#include "support/WiredGameTest.h"
#include "views/ScreenHooks.h"
#include "views/ScreenOpeners.h"
#include "views/common/CardHead.h"
#include "views/common/TableListView.h"
#include "views/dungeon/DungeonHooks.h"
#include "views/dungeon/DungeonLevelInfo.h"
#include "views/dungeon/DungeonLevelItem.h"
#include "views/dungeon/DungeonLevelView.h"
#include "views/dungeon/DungeonMapView.h"
#include "views/dungeon/DungeonMopupResultItem.h"
#include "views/fight/BattleWiring.h"
#include "views/fight/FightController.h"
#include "views/fight/FightWin.h"
#include "views/fight/screen/FightView.h"
#include "views/popups/MissView.h"
#include "views/rookie/StoryView.h"

namespace {

using qz::Json;
using testsupport::NodeSearch;
using testsupport::pumpUntil;

// The client as it starts, against the test game server: its role has chapter 1 won through on
// easy, chapter 2 begun (1011 won, 1012 not) and elite chapter 51 open.
class DungeonRoadTest : public testsupport::WiredGameTest {
protected:
    DungeonRoadTest() : WiredGameTest("qz_dungeon_road_") {}
    // is_auto() hands out a reference to a flag that outlives the fight, so it is cleared here to
    // keep one test's setting out of the next.
    ~DungeonRoadTest() override { qz::fight::FightController::is_auto() = false; }

    // An ASSERT that fails in here leaves just this helper; the calling test goes on with its next
    // line.
    void logIn() {
        ASSERT_TRUE(logInAs("u-42"));
        ASSERT_TRUE(pumpUntil(
            clock, [] { return running<qz::MainScene>() != nullptr; }, 1200));
    }
    // Clears what lies over the city, so that touches reach the buildings. The hub's own layer
    // stays, and so does the cloud, which the map's transition uses. Nodes are collected first and
    // removed afterwards, because removing them inside the first loop would change the list being
    // walked.
    void closeOverlays(const qz::MainScene& hub) {
        auto* scene = platform::Director::shared().getRunningScene();
        std::vector<platform::NodePtr> drop;
        for (const auto& child : scene->getChildren())
            if (child != hub.ccb() && child != qz::app().getCloudEffect()) drop.push_back(child);
        for (const auto& child : drop) scene->removeChild(child, true);
        frame();
    }
    // A finger drags the panorama until the building stands in the middle, then taps it.
    void dragToAndTap(const platform::Node& building) {
        const platform::Vec2 start{qz::display::cx(), qz::display::cy()};
        const auto size = building.getContentSize();
        // The way the building's centre has to travel to the middle of the screen. With the middle
        // at 480 and the building at 1200, dx is -720, and the finger moves left in ten steps of
        // 72.
        const double dx = qz::display::cx() - building.convertToWorldSpace({size.width / 2, size.height / 2}).x;
        finger.down(start);
        for (int i = 1; i <= 10; ++i) {
            finger.move({start.x + dx * i / 10, start.y});
            frame();
        }
        finger.up();
        // Lets the panorama come to rest before the building's place is read again. It may stop
        // short of the middle, so the tap uses the new position and not the aimed one.
        clock.advance(1, 1.0 / 60);
        const auto at = building.convertToWorldSpace({size.width / 2, size.height / 2});
        EXPECT_TRUE(at.x > 0 && at.x < qz::display::width()) << "the drag brought the building into view";
        finger.tap(at);
        frame();
    }
    // Taps the node's centre in world coordinates, so the touch takes the same road as a player's,
    // then gives half a second for what it opens.
    void tap(const platform::NodePtr& node) {
        ASSERT_TRUE(node);
        const auto size = node->getContentSize();
        finger.tap(node->convertToWorldSpace({size.width / 2, size.height / 2}));
        clock.advance(0.5, 1.0 / 60);
    }
    template <class V>
    std::shared_ptr<V> one() {
        // Takes the last match when several are shown, and null when there is none, so callers
        // check the result before use.
        const auto found = shown<V>();
        return found.empty() ? nullptr : found.back();
    }
    bool requested(const std::string& service) const {
        for (const auto& r : game.requests())
            if (r.service == service) return true;
        return false;
    }
    int fightNpcs() const {
        int n = 0;
        for (const auto& r : game.requests()) n += r.service == "INSTANCE.fightNpc";
        return n;
    }
    // Lists the services requested from index from onwards, in order. Callers note the request
    // count before an action and pass it here to see what that action sent.
    std::vector<std::string> servicesSince(std::size_t from) const {
        std::vector<std::string> out;
        const auto& all = game.requests();
        for (std::size_t i = from; i < all.size(); ++i) out.push_back(all[i].service);
        return out;
    }

    platform::TouchInjector finger;
};

TEST_F(DungeonRoadTest, FromTheMainCityThroughALevelFightToItsMopUp) {
    servlets.events.nextEvent = gameserver::DungeonEventFixture::record(0);  // no event this time
    logIn();
    // Kept to check after the fight that the player is back in this same scene and not in a newly
    // built one.
    const auto city = platform::Director::shared().getRunningScenePtr();
    // A fixed seed makes the battle's random draws the same in each run, and the victory below
    // depends on them.
    qz::fight::BattleWiring::context().seed(7);

    // The dungeon building of the main city opens the map behind the clouds.
    const auto hub = running<qz::MainScene>();
    // The arrival's cloud leaves and the notice board opens; the player closes what is over the city.
    clock.advance(1.5, 1.0 / 60);
    closeOverlays(*hub);
    // The building is found by the system it opens. If none matched, nothing would be tapped and
    // the transition check below would fail.
    for (const auto& b : hub->buildings())
        if (b.system == "ShowLevelChapter") dragToAndTap(*b.node);
    EXPECT_TRUE(qz::DungeonMapView::transitionRunning());
    ASSERT_TRUE(pumpUntil(
        clock, [] { return !qz::DungeonMapView::transitionRunning(); }, 600));
    const auto map = one<qz::DungeonMapView>();
    ASSERT_TRUE(map);
    ASSERT_EQ(map->cards.size(), 2u) << "chapters 1 and 2";
    EXPECT_TRUE(map->pointer->isVisible());
    // The pointer swings up to 10 around its height of 100 above the card, and it may be caught
    // anywhere in that swing; the extra 0.01 is for rounding.
    EXPECT_NEAR(map->pointer->getPositionY(), map->cards[1]->getPositionY() + 100, 10.01)
        << "over chapter 2 (1012 has no star), bobbing";

    // Chapter 1's card, then level 1001's point.
    tap(map->cards[0]);
    const auto page = one<qz::DungeonLevelView>();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->record->id(), 1);
    ASSERT_EQ(page->points.size(), 3u);
    tap(page->points[0]);
    auto card = one<qz::DungeonLevelItem>();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->record->id(), 1001);
    EXPECT_EQ(card->chosen, 1) << "easy, its only difficulty";

    // The fight: the charge and the event request, the battle, the report, the victory.
    const std::size_t before = game.requests().size();
    tap(card->getNode("challenge_btn"));
    ASSERT_TRUE(pumpUntil(
        clock,
        [] { return platform::Director::shared().getRunningScene()->getTag() == qz::FightView::FIGHT_SCENE_TAG; },
        600));
    const auto sent = servicesSince(before);
    // Stops the test before the indexing below if fewer than two requests went out. Later ones may
    // follow, but these two must lead, in this order.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], "INSTANCE.reducePhysical");
    EXPECT_EQ(sent[1], "INSTANCE.getInstanceEvent");
    // The outer parentheses keep the commas inside the braces from being read as separators of the
    // macro's arguments.
    EXPECT_EQ(last("INSTANCE.reducePhysical").record, (Json{{"baseInstanceNpcId", 1001}}));
    // The level's story dialogues are read through as they come.
    for (int i = 0; i < 480 && !NodeSearch::inRunningScene<qz::FightWin>(); ++i) {
        // Up to 480 rounds of 0.5 s, so the battle gets at most 240 s of game time; the loop ends
        // sooner once the victory window shows.
        clock.advance(0.5, 1.0 / 60);
        if (NodeSearch::inRunningScene<qz::StoryView>()) finger.tap({480, 320});
    }
    ASSERT_TRUE(NodeSearch::inRunningScene<qz::FightWin>());
    // One battle must be reported exactly once.
    EXPECT_EQ(fightNpcs(), 1);
    EXPECT_EQ(last("INSTANCE.fightNpc").record, (Json{{"baseInstanceNpcId", 1001}, {"star", 1}, {"endType", 1}}));
    const auto win = NodeSearch::inRunningScene<qz::FightWin>();
    clock.advance(2);
    tap(win->getNode("confirm_btn"));
    ASSERT_TRUE(pumpUntil(
        clock, [&] { return platform::Director::shared().getRunningScenePtr() == city; }, 60));
    clock.advance(1, 1.0 / 60);
    EXPECT_FALSE(card->getParent()) << "the card closed with the fight";
    EXPECT_EQ(qz::LevelModels::find(1001)->get("fightCount"), 3);
    ASSERT_EQ(page->points.size(), 3u);

    // A mop-up of 1001 with one fight left today, for the physical power the role still has.
    const auto first = qz::LevelModels::find(1001);
    // With 19 fights counted, one is left, which is why the raid request further down asks for num
    // 1.
    first->set("fightCount", 19);
    first->save();
    tap(page->points[0]);
    // Looked up anew, because the earlier card left the scene with the fight.
    card = one<qz::DungeonLevelItem>();
    ASSERT_TRUE(card);
    ASSERT_TRUE(card->getNode("wipe_btn")->isVisible());
    tap(card->getNode("wipe_btn"));
    ASSERT_TRUE(pumpUntil(
        clock, [this] { return requested("INSTANCE.raid"); }, 120))
        << "a shortfall dialog is open: " << !shown<qz::MissView>().empty();
    EXPECT_EQ(last("INSTANCE.raid").record, (Json{{"num", 1}, {"star", 1}, {"baseInstanceNpcId", 1001}}));
    ASSERT_TRUE(pumpUntil(
        clock, [this] { return shown<qz::DungeonMopupResultItem>().size() == 1; }, 120));
    clock.advance(1.2, 1.0 / 60);
    EXPECT_TRUE(card->getNode("wipe_cold_btn")->isVisible()) << "the cool-down";
    EXPECT_FALSE(card->getNode("wipe_btn")->isVisible());

    // The item-source popup reaches the same card through gotoIt.
    qz::ScreenHooks::shared().dungeonGotoIt(1, 2);
    clock.advance(0.5, 1.0 / 60);
    ASSERT_TRUE(one<qz::DungeonLevelItem>());
    // The card of 1001 was in use just before, so the id shows that the card found is the new one.
    EXPECT_EQ(one<qz::DungeonLevelItem>()->record->id(), 1002);
    EXPECT_TRUE(errors.empty());
}

// The card of a shipped level over the shipped tables lists the units of its team, each under its
// mercenary row's name.
TEST_F(DungeonRoadTest, AShippedLevelsCardListsItsEnemies) {
    logIn();
    // The level models may arrive after the main scene does, and gotoIt needs 1001 to be there.
    ASSERT_TRUE(pumpUntil(
        clock, [] { return qz::LevelModels::find(1001) != nullptr; }, 600));
    qz::ScreenHooks::shared().dungeonGotoIt(1, 1);
    clock.advance(0.5, 1.0 / 60);
    const auto card = one<qz::DungeonLevelItem>();
    ASSERT_TRUE(card);
    ASSERT_EQ(card->record->id(), 1001);
    ASSERT_TRUE(card->enemies);
    std::vector<std::string> listed, drawn;
    // Items are numbered from 1 up to and including itemCount(). A row without a name goes in as
    // an empty string and fails the comparison below.
    for (int i = 1; i <= card->enemies->itemCount(); ++i) listed.push_back(card->enemies->itemAt(i).value("name", ""));
    EXPECT_EQ(listed, (std::vector<std::string>{"山贼", "山贼弓手"}));
    std::vector<std::shared_ptr<qz::CardHead>> heads;
    collect(*card->enemies, heads);
    for (const auto& head : heads) drawn.push_back(head->getNode<platform::Label>("name")->getString());
    // Compares order and number as well as names, so a row that is listed but not drawn fails
    // here.
    EXPECT_EQ(drawn, listed);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
