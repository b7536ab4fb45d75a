/*
 * Follows a level from its card to the fight or the mop-up, for ordinary and elite chapters.
 * Records are loaded with chosen stars and fight counts, a card or elite view is opened, and its
 * handlers are called directly. From there the requests and their answers decide whether a fight
 * starts; the recorded steps and options show what was started and in which order. Time matters
 * too: cool-downs are placed by setting the last fight time in the past and letting the clock
 * tick.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/TableMetaHelper.h"
#include "lib/NodeExt.h"
#include "platform/Clock.h"
#include "views/DialogView.h"
#include "views/Tipsbox.h"
#include "views/ZOrderConfig.h"
#include "views/dungeon/Chain.h"
#include "views/dungeon/DungeonFixture.h"
#include "views/dungeon/DungeonLevelItem.h"
#include "views/dungeon/DungeonMopupResultItem.h"
#include "views/dungeon/DungeonMopupResultView.h"
#include "views/dungeon/DungeonViewHelper.h"
#include "views/dungeon/EliteDungeonInfo.h"
#include "views/dungeon/EliteDungeonLevelInfo.h"
#include "views/dungeon/EliteDungeonLevelView.h"

namespace {

using dungeontest::DungeonFixture;
using qz::DungeonLevelItem;
using qz::Json;
using qz::LevelModels;

struct LevelCardTest : DungeonFixture {
    LevelCardTest() {
        // The fight driver's construction, recorded; the story and event loads in their order.
        qz::DungeonFightStart::fightPve() = [this](const Json& options) {
            steps.push_back("FightPve");
            fights.push_back(options);
        };
        qz::DungeonHooks::shared().storyLoad = [this] { steps.push_back("Story.load"); };
        qz::DungeonHooks::shared().eventLoad = [this] { steps.push_back("DungeonEventView.load"); };
    }
    static std::shared_ptr<DungeonLevelItem> card(int id) {
        auto view = DungeonLevelItem::open(LevelModels::find(id));
        return view;
    }
    static std::shared_ptr<qz::DialogView> dialog() {
        return testsupport::NodeSearch::inRunningScene<qz::DialogView>();
    }
    // Cool-down started that many seconds ago.
    static void coolDownFor(double seconds) {
        LevelModels::lastFightTime() = std::round(platform::wallClock().nowSeconds()) - seconds;
    }
    static std::string title(const qz::CCBLayer& view, const std::string& outlet) {
        return view.getNode<platform::ControlButton>(outlet)->getTitleForState(platform::ControlState::Normal);
    }

    std::vector<std::string> steps;
    std::vector<Json> fights;
};

TEST_F(LevelCardTest, TheFirstDifficultyIsTheHardestThatMayBeFought) {
    load(Json::array({chapter(1, {level(1001, 0, 0), level(1002, 0, 0), level(1003, 0, 0)})}));
    // A level with easy and hard teams but no normal ones.
    Json row = *qz::TableMetaHelper::getRow("level", 1003);
    row.erase("normal_npc_team");
    row["id"] = 1009;
    LevelModels::create(LevelModels::buildFields(row));
    // The columns are the easy and normal stars, the difficulty first chosen (1 easy, 2 normal, 3
    // hard) and the tabs expected. A win opens the next difficulty if the level has it: 1003 goes
    // 1, 2, 3 as stars come in, while 1009 with easy won stays at 1, because without normal teams
    // hard cannot be reached.
    struct Case {
        int id, easy, normal, first;
        bool normalTab, hardTab;
    } cases[] = {{1001, 0, 0, 1, false, false}, {1003, 0, 0, 1, true, true},  {1003, 1, 0, 2, true, true},
                 {1003, 1, 1, 3, true, true},   {1002, 1, 0, 2, true, false}, {1009, 1, 0, 1, false, true}};
    for (const auto& c : cases) {
        auto level = LevelModels::find(c.id);
        level->set("npcStatus1", c.easy);
        level->set("npcStatus2", c.normal);
        // Saved before the card opens, since the card picks its first difficulty from the record
        // when it is built.
        level->save();
        auto view = card(c.id);
        EXPECT_EQ(view->chosen, c.first) << c.id;
        EXPECT_EQ(visible(*view, "normal"), c.normalTab) << c.id;
        EXPECT_EQ(visible(*view, "hard"), c.hardTab) << c.id;
        view->removeFromParent();
    }
    EXPECT_TRUE(console.contains("level 1009 has hard teams but no normal ones: hard never opens"));
}

TEST_F(LevelCardTest, ButtonsFollowTheStarsAndTheCoolDown) {
    load(Json::array({chapter(1, {level(1001, 17, 1), level(1002, 0, 1), level(1003, 0, 0)})}));
    auto view = card(1003);
    EXPECT_EQ(view->chosen, 1);
    EXPECT_TRUE(enabled(*view, "challenge_btn"));
    EXPECT_FALSE(visible(*view, "wipe_btn")) << "easy not won yet";
    EXPECT_FALSE(visible(*view, "wipe_cold_btn"));
    // With no star won, the highest difficulty that may be fought is 0 + 1 = 1, so tab 3 can be
    // looked at but not fought.
    view->onTabTap(3, true);
    EXPECT_FALSE(enabled(*view, "challenge_btn")) << "hard above stars + 1";
    EXPECT_FALSE(enabled(*view, "wipe_btn"));
    view->onTabTap(1, true);
    EXPECT_TRUE(enabled(*view, "challenge_btn"));

    // 20 fights a day, 17 done: a mop-up of 3.
    auto won = card(1001);
    EXPECT_TRUE(visible(*won, "wipe_btn"));
    EXPECT_EQ(title(*won, "wipe_btn"), "3");
    EXPECT_EQ(text(*won, "left_txt"), "3");
    EXPECT_EQ(text(*won, "strength_txt"), "6");
    EXPECT_EQ(text(*won, "coin_txt"), "400");

    coolDownFor(301);
    // One more second makes 302 s since the last fight; a 600 s cool-down leaves 298 s, shown as
    // 00:04:58, or 00:04:59 when rounding falls the other way.
    clock.advance(1, 0.1);
    EXPECT_FALSE(visible(*won, "wipe_btn"));
    ASSERT_TRUE(visible(*won, "wipe_cold_btn"));
    const std::string first = title(*won, "wipe_cold_btn");
    EXPECT_TRUE(first == "(00:04:58)" || first == "(00:04:59)") << first;
    clock.advance(1, 0.1);
    EXPECT_NE(title(*won, "wipe_cold_btn"), first) << "counts down each second";
    coolDownFor(700);
    clock.advance(1, 0.1);
    EXPECT_TRUE(visible(*won, "wipe_btn")) << "back after the cool-down";
}

TEST_F(LevelCardTest, TheMopUpCountWhenNoAttemptIsLeft) {
    // Both levels have used up their attempts, 20 and 3. The title then falls back to a full
    // mop-up count instead of showing 0.
    load(Json::array({chapter(1, {level(1001, 20, 1)}), chapter(51, {level(5001, 3, 1)})}));
    auto normal = card(1001);
    EXPECT_EQ(title(*normal, "wipe_btn"), "10") << "SYS_INSTANCE_RAID_MAX";
    auto panel = qz::CCBLayer::create<qz::EliteDungeonInfo>();
    panel->loadInfo({{"record", {{"id", 5001}}}});
    EXPECT_EQ(title(*panel, "wipe_btn"), "3") << "the elite level's times";
    // A tap leads to the reset offer.
    normal->onWipe();
    ASSERT_TRUE(dialog());
    EXPECT_EQ(text(*dialog(), "txt"), "本副本的挑战次数已用完，是否花费 50金币 重置挑战次数?");
    EXPECT_TRUE(session.sent.empty());
}

TEST_F(LevelCardTest, TheGateStopsBeforeAnyRequest) {
    load(Json::array({chapter(1, {level(1001, 0, 1)}), chapter(2, {level(1011, 0, 0)})}));
    // Two levels short of the 12 that 1011 asks for; the refusal is logged and no charge goes out.
    role({{"level", 10}});
    card(1011)->onChallenge();
    EXPECT_TRUE(console.contains("Lv.12 开放"));
    EXPECT_TRUE(session.sent.empty());
}

TEST_F(LevelCardTest, AFightStartsOnlyAfterACharge) {
    load(Json::array({chapter(1, {level(1001, 0, 1), level(1002, 0, 1), level(1003, 0, 1, 1)})}));
    const Json event = {{"type", 3}, {"id", 77}};
    // A case pairs the two answers with the outcome. A failed charge prevents the fight even with
    // a good event reply. A failed event request, a type of 0 or an empty reply lets the fight
    // start without an event, because the charge has been made.
    struct Case {
        Json chargeError, eventError, eventReply;
        bool fights;
        Json expected;
    } cases[] = {{false, false, event, true, event},
                 {false, false, {{"type", 0}}, true, nullptr},
                 {false, false, Json::object(), true, nullptr},
                 {false, 301, nullptr, true, nullptr},
                 {301, false, event, false, nullptr}};
    for (const auto& c : cases) {
        steps.clear();
        fights.clear();
        auto view = card(1003);
        view->onChallenge();
        view->onChallenge();  // one fight per card
        // The charge and the event request go out together, before either answer; the second press
        // adds nothing.
        ASSERT_EQ(services(), (std::vector<std::string>{"INSTANCE.reducePhysical", "INSTANCE.getInstanceEvent"}));
        EXPECT_EQ(session.sent[0].args, Json({{"baseInstanceNpcId", 1003}}));
        EXPECT_EQ(session.sent[1].args, Json({{"baseInstanceNpcId", 1003}}));
        // Answers are taken in sending order, so this one settles the charge and the next the
        // event.
        session.answer(Json::object(), c.chargeError);
        EXPECT_TRUE(fights.empty()) << "the event answer is awaited";
        session.answer(c.eventReply, c.eventError);
        ASSERT_EQ(fights.size(), c.fights ? 1u : 0u) << c.eventReply.dump();
        if (!c.fights) {
            EXPECT_TRUE(view->getParent()) << "the card stays";
            // The card stays after a failed charge and would otherwise remain in the scene beyond
            // its case.
            view->removeFromParent();
            continue;
        }
        EXPECT_EQ(steps, (std::vector<std::string>{"Story.load", "FightPve", "DungeonEventView.load"}));
        const Json& options = fights[0];
        EXPECT_EQ(options["level_id"], 1003);
        // Easy and normal are won on 1003, so hard is the first choice; its team is 3001.
        EXPECT_EQ(options["star"], 3);
        EXPECT_EQ(options["npc_teams"], Json({3001}));
        EXPECT_EQ(options.value("event", Json()), c.expected);
        clock.advance(0.3, 1.0 / 60);
        EXPECT_FALSE(view->getParent()) << "the card closes";
    }
}

TEST_F(LevelCardTest, EmptyHooksAreLoggedAndTheFightStillStarts) {
    load(Json::array({chapter(1, {level(1001, 0, 0)})}));
    // Clears the story and event hooks set by the constructor; the fight recorder is held by
    // DungeonFightStart and keeps counting.
    qz::DungeonHooks::clear();
    card(1001)->onChallenge();
    session.answer(Json::object());
    session.answer({{"type", 0}});
    EXPECT_EQ(fights.size(), 1u);
    EXPECT_TRUE(console.contains("Story.load is not available yet"));
    EXPECT_TRUE(console.contains("DungeonEventView.load is not available yet"));
}

TEST_F(LevelCardTest, MopUpsClearTheCoolDownOrShowEachFight) {
    load(Json::array({chapter(1, {level(1001, 17, 1)})}));
    auto view = card(1001);
    view->onWipe();
    ASSERT_EQ(services(), std::vector<std::string>{"INSTANCE.raid"});
    EXPECT_EQ(session.sent[0].args, Json({{"num", 3}, {"star", 1}, {"baseInstanceNpcId", 1001}}));
    // An award reads id:amount, joined by #. Over the three fights 1003 brings 3 x 5 = 15, so
    // reiki goes from 100 to 115, and 1013 brings 2, so animalCoin goes from 30 to 32. 110011 in
    // the last fight is an item and fills item1.
    session.answer({{"fightCount", 20},
                    {"awardList", Json::array({{{"award", "1002:200#1003:5#1013:2"}},
                                               {{"award", "1002:200#1003:5"}},
                                               {{"award", "1002:200#1003:5#110011:1"}}})}});
    frame();
    const auto role = qz::RoleModels::curRole();
    EXPECT_EQ(role->get("reiki"), 115);
    EXPECT_EQ(role->get("animalCoin"), 32);
    auto results = all<qz::DungeonMopupResultItem>();
    ASSERT_EQ(results.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(text(*results[i], "title_txt"), "第" + std::to_string(i + 1) + "次战斗");
    EXPECT_EQ(text(*results[0], "lingqi_txt"), "5");
    EXPECT_TRUE(visible(*results[2], "item1"));
    EXPECT_FALSE(visible(*results[2], "item2"));

    // Now the cool-down: the offer to clear it, for SYS_INSTANCE_RAID_ONE_MONEY.
    clock.advance(1, 0.1);
    ASSERT_TRUE(visible(*view, "wipe_cold_btn"));
    view->onWipe();
    ASSERT_TRUE(dialog());
    EXPECT_EQ(text(*dialog(), "txt"), "是否需要花费 20金币 清除冷却时间?");
    // Raises the event directly, without a finger tap; the answered raid is gone from the queue,
    // so the clearing request stands alone.
    dialog()->emit("confirm");
    ASSERT_EQ(session.sent.size(), 1u);
    EXPECT_EQ(session.sent[0].service, "INSTANCE.clearRaidCD");
}

TEST_F(LevelCardTest, AMopUpOfNoFightSendsNothing) {
    load(Json::array({chapter(51, {level(5001, 0, 1)})}));
    auto level = LevelModels::find(5001);
    // With "times" at 0 the count comes to 0, and wipe() must stop there rather than ask the
    // server for 0 fights.
    level->set("times", 0);
    level->save();
    qz::DungeonViewHelper::wipe(level, 1);
    EXPECT_TRUE(session.sent.empty());
    EXPECT_TRUE(console.contains("with a count of 0: nothing sent"));
}

struct EliteTest : LevelCardTest {
    std::shared_ptr<qz::EliteDungeonLevelView> open(int chapter) {
        auto view = qz::EliteDungeonLevelView::createWithMask({{"record", {{"id", chapter}}}}, qz::ZOrderConfig::Mask,
                                                              "close", 2);
        frame();
        return view;
    }
};

TEST_F(EliteTest, TheChapterStepsAndTheChosenLevel) {
    // 5001 has no star yet, so 5002 and chapter 52 are closed, and the strip starts on 5001.
    load(Json::array({chapter(1, {level(1001, 0, 1)}), chapter(51, {level(5001, 0, 0)})}));
    auto view = open(51);
    EXPECT_EQ(text(*view, "chapter"), "第1章");
    EXPECT_FALSE(visible(*view, "prev_btn")) << "50 is no elite chapter";
    EXPECT_FALSE(visible(*view, "next_btn")) << "52 not reached";
    ASSERT_EQ(view->cells.size(), 2u);
    EXPECT_EQ(view->chosen, view->cells[0]) << "5002 is not reached";
    EXPECT_TRUE(view->cells[0]->picked());
    EXPECT_EQ(view->panel()->record->id(), 5001);

    // The win marks the star before "win_a_fight": the strip is rebuilt and 5002 chosen.
    auto first = LevelModels::find(5001);
    first->set("npcStatus1", 1);
    first->save();
    qz::app().emit("win_a_fight");
    ASSERT_EQ(view->cells.size(), 2u);
    EXPECT_EQ(view->chosen, view->cells[1]);
    EXPECT_EQ(view->panel()->record->id(), 5002);

    // A win on a level already won only refreshes the panel.
    view->choose(view->cells[0]);
    // Kept to compare pointers: equal lists mean that the strip was not rebuilt.
    const auto cells = view->cells;
    qz::app().emit("win_a_fight");
    EXPECT_EQ(view->cells, cells);
    EXPECT_EQ(view->chosen, cells[0]);
}

TEST_F(EliteTest, TheEliteFightNeedsTheCharge) {
    load(Json::array({chapter(1, {level(1001, 0, 1)}), chapter(51, {level(5001, 0, 0)})}));
    // Level 20 keeps the level gate out of the way, so the charge decides.
    role({{"level", 20}});
    auto view = open(51);
    view->panel()->onChallenge();
    ASSERT_EQ(services(), std::vector<std::string>{"INSTANCE.reducePhysical"});
    session.answer(nullptr, 301);
    EXPECT_TRUE(fights.empty());
    // A refused charge leaves the panel usable, so the same one can try again.
    view->panel()->onChallenge();
    session.answer(Json::object());
    ASSERT_EQ(fights.size(), 1u);
    EXPECT_EQ(fights[0]["star"], 1);
    EXPECT_EQ(fights[0]["npc_teams"], Json({3004}));
    EXPECT_EQ(steps, std::vector<std::string>{"FightPve"}) << "no story, no event";
    EXPECT_TRUE(session.sent.empty()) << "no event asked for";
}

TEST_F(EliteTest, ChainLinksRunLeftAndWrap) {
    auto chain = qz::CCBLayer::create<qz::Chain>();
    platform::Director::shared().getRunningScene()->addChild(chain);
    auto link = [&](int i) { return chain->getNode("chain_" + std::to_string(i)); };
    chain->Start();
    clock.advance(0.1, 0.01);
    EXPECT_NEAR(link(2)->getPositionX(), 40 - 20, 1e-6) << "200 points a second";
    // Link 1 (x 0, 40 wide) leaves after 0.2 s and is put behind link 4.
    clock.advance(0.1, 0.01);
    // Within one frame step (0.01 s at 200 points a second).
    EXPECT_NEAR(link(1)->getPositionX(), link(4)->getPositionX() + 40, 2.01);
}

}  // namespace
