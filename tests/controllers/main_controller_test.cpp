/*
 * Feeds MainController pushed records, session replies and application events, and checks what
 * reaches the model stores, the popups and the requests sent. The fixture puts its own session,
 * stores and recording hooks in place before it makes the dispatcher, so that a push on that
 * session runs straight through the dispatcher into those records. Time passes only when a test
 * advances the virtual clock, which is how the delay after entering the main city and the
 * three-minute resync are measured. Hooks, registry kinds and the application's socket are shared
 * beyond one test and are put back at its end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controllers/MainController.h"
#include "data/ModelRegistry.h"
#include "lib/App.h"
#include "lib/EventArgs.h"
#include "lib/Model.h"
#include "models/EquipModels.h"
#include "models/GuardModels.h"
#include "models/RoleModels.h"
#include "support/ModelsTest.h"
#include "support/PushSession.h"
#include "views/ZOrderConfig.h"

namespace {

using qz::Json;
using qz::MainController;

// A session that hears pushes and, like the real one, raises "Global" with each reply.
class GlobalSession : public testsupport::PushSession, public qz::Controller {
public:
    // The record becomes argument 0 of the event, and no request has to be sent first, so a test
    // can play a reply with whatever fields it needs.
    void reply(const Json& record) { trigger("Global", qz::Args{record}); }
};

// The stores of the kinds no landed store serves yet, as the registry lends them.
class TreasureStore : public qz::Model<TreasureStore> {};
// A type of its own, so that fragments are held and counted apart from the treasures, although
// both kinds are set up with the same two fields.
class FragmentStore : public qz::Model<FragmentStore> {};

// A replay of a pushed fight: released through the controller base.
class Replay : public qz::Controller {};

// The dispatcher is made last in the constructor and ended first in the destructor, because it
// listens on session2 and calls hooks that point into this fixture.
class MainControllerTest : public testsupport::ModelsTest {
protected:
    MainControllerTest() {
        // This must come before init(): the dispatcher's push listeners are counted on session2
        // later, so that is the session it has to find.
        qz::app().socket = &session2;
        qz::GuardModels::setup();
        qz::EquipModels::setup();
        TreasureStore::setup("TreasureModels", {"baseOutfit.id", "lapNum"});
        FragmentStore::setup("FragmentModels", {"baseOutfit.id", "lapNum"});
        qz::ModelRegistry::registerKind("treasure",
                                        {"TreasureModels", {}, {}, {}, [] { return TreasureStore::store(); }});
        qz::ModelRegistry::registerKind("treasure_fragment",
                                        {"FragmentModels", {}, {}, {}, [] { return FragmentStore::store(); }});
        auto& hooks = MainController::hooks();
        hooks.roleUpgradeBox = [this](const Json& levelUp, int zOrder) {
            EXPECT_EQ(zOrder, qz::ZOrderConfig::RoleUpBox);
            popups.push_back(levelUp);
        };
        // Each pushed fight overwrites `replay`. A test that still needs an earlier one has to
        // copy the pointer before the next push.
        hooks.newFightPvp = [this](const Json&) {
            replay = std::make_shared<Replay>();
            return replay;
        };
        hooks.rookieStart = [this](const Json& id) { rookies.push_back(id); };
        // The flag is read at the moment of the call, so a test can begin or end a battle after
        // the dispatcher was made.
        hooks.isInBattle = [this] { return inBattle; };
        dispatcher = &MainController::init();
    }
    // The dispatcher ends while its hooks still work; then the hooks, which hold `this`, are
    // emptied. The kinds are unregistered so that the next test starts without them.
    ~MainControllerTest() override {
        MainController::destroyInstance();
        MainController::hooks() = {};
        for (const char* kind : {"treasure", "treasure_fragment", "equip", "mercenary"})
            qz::ModelRegistry::unregisterKind(kind);
        // session2 dies with this class, before the base fixture is torn down, so the application
        // gets the base fixture's session back here.
        qz::app().socket = &session;
    }
    qz::RecordPtr role() const { return qz::RoleModels::curRole(); }
    void push(const std::string& service, const Json& record) { session2.push(service, record); }
    // The level-up push of the leader card 77.
    void levelUp(int level) {
        // The role takes the level, exp and power values, while the id names the leader's card,
        // which need not be held.
        push("ROLE.callFromServer104",
             {{"isLeader", 1}, {"level", level}, {"exp", 5}, {"power", 40}, {"max_power", 60}, {"id", 77}});
    }
    // Whatever waits for the main city runs only once the delay is over, so the clock goes 0.01 s
    // past it.
    void enterMainCity() {
        qz::app().trigger("MainScene_enter");
        clock.advance(MainController::kEnterDelay + 0.01);
    }

    GlobalSession session2;
    MainController* dispatcher = nullptr;
    std::vector<Json> popups;
    std::vector<Json> rookies;
    std::shared_ptr<Replay> replay;
    bool inBattle = false;
};

// What a pushed item does depends on its kind, on whether its id is already held and on its count.
// The held records set up here cover these cases, and two of them are there to be destroyed by a
// count of 0.
TEST_F(MainControllerTest, ItemPushesCreateUpdateOrDestroyByKindAndSkipBadEntries) {
    qz::EquipModels::create({{"id", 1}, {"baseOutfit.id", 200001}, {"strongNum", 7}, {"position", 2}});
    TreasureStore::create({{"id", 2}, {"baseOutfit.id", 300001}, {"lapNum", 1}});
    TreasureStore::create({{"id", 3}, {"baseOutfit.id", 300001}, {"lapNum", 1}});
    FragmentStore::create({{"id", 4}, {"baseOutfit.id", 1430001}, {"lapNum", 5}});
    FragmentStore::create({{"id", 5}, {"baseOutfit.id", 1430001}, {"lapNum", 5}});

    // The log counts entries from 1: the string is entry 6, the record without an id entry 7 and
    // item 1002 entry 8. Entries 9 and 10 are good and stand behind them on purpose, to show that
    // a bad entry does not stop the rest of the list.
    push("OUTFIT.callFromServer101",
         {{"outfitList",
           {
               {{"id", 1}, {"baseOutfit.id", 200001}, {"lapNum", 1}, {"strongNum", nullptr}},
               {{"id", 2}, {"baseOutfit.id", 300001}, {"lapNum", 2}},
               {{"id", 3}, {"baseOutfit.id", 300001}, {"lapNum", 0}},
               {{"id", 4}, {"baseOutfit.id", 1430001}, {"lapNum", 2}},
               {{"id", 5}, {"baseOutfit.id", 1430001}, {"lapNum", 0}},
               "not a record",
               {{"baseOutfit.id", 1430001}, {"lapNum", 1}},
               {{"id", 8}, {"baseOutfit.id", 1002}, {"lapNum", 1}},
               {{"id", 9}, {"baseOutfit.id", 200001}, {"lapNum", 1}},
               {{"id", 10}, {"baseOutfit.id", 1430001}, {"lapNum", 3}},
           }}});

    // A held piece of equipment keeps its enhancement and place; a new one is made.
    EXPECT_EQ(qz::EquipModels::find(1)->field("strongNum"), 7);
    // The push does not mention the position at all, and it sends a null strongNum; neither may
    // wipe what the held record has.
    EXPECT_EQ(qz::EquipModels::find(1)->field("position"), 2);
    EXPECT_NE(qz::EquipModels::exists(9), nullptr);
    // A held treasure is left as it is unless its count is 0; a held fragment takes the count.
    EXPECT_EQ(TreasureStore::find(2)->field("lapNum"), 1);
    EXPECT_EQ(TreasureStore::exists(3), nullptr);
    EXPECT_EQ(FragmentStore::find(4)->field("lapNum"), 2);
    EXPECT_EQ(FragmentStore::exists(5), nullptr);
    EXPECT_EQ(FragmentStore::find(10)->field("lapNum"), 3);
    // Fragments 4 and 10 are left: 5 went with its count of 0, and entry 7 made no record.
    EXPECT_EQ(FragmentStore::count(), 2u);
    for (const char* line : {"entry 6 is not a record, skipped", "entry 7 is without id, skipped",
                             "entry 8 is of no kind (1002), skipped"})
        EXPECT_TRUE(console.contains(line)) << line;

    // A push without its list, or with something else in its place, changes nothing.
    push("OUTFIT.callFromServer101", {{"outfitList", nullptr}});
    // A null list and a number take the same harmless way out, so the equipment count below is
    // still 2, for ids 1 and 9.
    push("OUTFIT.callFromServer101", {{"outfitList", 5}});
    EXPECT_TRUE(console.contains("outfitList is not a list"));
    EXPECT_EQ(qz::EquipModels::count(), 2u);

    // The second entry has no id and makes no card, which is why the count below is 1. The first
    // brings no "atk", so a value above 0 can only have been worked out on creation.
    push("MERCENARY.callFromServer100", {{"mercenaryList", {{{"id", 31}, {"baseMercenary.id", 180001}}, {{"x", 1}}}}});
    const auto card = qz::GuardModels::exists(31);
    ASSERT_NE(card, nullptr);
    EXPECT_GT(card->field("atk").get<double>(), 0);  // its stats were calculated
    EXPECT_EQ(qz::GuardModels::count(), 1u);
}

// The card starts at level 12 and the pushes take it to 13, 14 and 15. The first pops at once; the
// other two arrive while a replay is running and have to be kept in order.
TEST_F(MainControllerTest, LevelUpsPopAtOnceOrWaitForTheMainCityWhileAReplayRuns) {
    qz::GuardModels::create({{"id", 77}, {"baseMercenary.id", 180001}, {"isLeader", 1}, {"level", 12}});
    std::vector<Json> raised;
    qz::app().bind("role_level_up", [&](const qz::Args& a) { raised.push_back(qz::arg<Json>(a, 0)); });

    levelUp(13);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0]["level"], 13);
    EXPECT_EQ(popups[0]["roleAttrs"]["level"], 12);  // as it was before the push
    EXPECT_EQ(role()->field("level"), 13);
    EXPECT_EQ(role()->field("max_power"), 60);
    EXPECT_EQ(qz::GuardModels::find(77)->field("level"), 13);

    // Two level-ups during a replay: one popup at each later entry into the main city.
    push("FIGHT.callFromServer100", {{"victory", 1001}, {"failure", 9}, {"award", "1002:100"}});
    // The pushed fight sets in_pvp, and this flag is what holds the next popups back.
    ASSERT_TRUE(dispatcher->in_pvp);
    levelUp(14);
    levelUp(15);
    EXPECT_EQ(popups.size(), 1u);
    // Only the popup waits. The "role_level_up" event goes out with each push, during the replay
    // too.
    EXPECT_EQ(raised, (std::vector<Json>{13, 14, 15}));
    qz::app().trigger("MainScene_enter");
    clock.advance(0.4);
    EXPECT_EQ(popups.size(), 1u);  // not before 0.5 s
    // 0.4 s and 0.11 s make 0.51 s, just past the delay. One popup comes out, for level 14, and 15
    // stays queued for the next entry.
    clock.advance(0.11);
    ASSERT_EQ(popups.size(), 2u);
    EXPECT_EQ(popups[1]["level"], 14);
    enterMainCity();
    ASSERT_EQ(popups.size(), 3u);
    EXPECT_EQ(popups[2]["level"], 15);
    // The queue is empty by now, so a further entry shows nothing.
    enterMainCity();
    EXPECT_EQ(popups.size(), 3u);

    // Same level, or another card: no popup. A leader that is not held still moves the role.
    levelUp(15);
    // Level 30 would count as a rise, but isLeader is 0, so it does not concern the role.
    push("ROLE.callFromServer104", {{"isLeader", 0}, {"level", 30}, {"id", 77}});
    EXPECT_EQ(popups.size(), 3u);
    // With the card gone the push can update only the role: exp still becomes 99, and the absent
    // card is merely logged.
    qz::GuardModels::find(77)->destroy();
    push("ROLE.callFromServer104", {{"isLeader", 1}, {"level", 15}, {"exp", 99}, {"id", 77}});
    EXPECT_EQ(role()->field("exp"), 99);
    EXPECT_TRUE(console.contains("the leader card 77 is not held"));
}

TEST_F(MainControllerTest, APushedFightEndsEitherByItsPlayEndOrByTheAppsPvpEnd) {
    std::vector<std::string> events;
    dispatcher->bind("fight_view_released", [&] { events.push_back("released"); });
    std::function<void()> next;
    dispatcher->bind("fight_play_end", [&](const qz::Args& a) {
        events.push_back("play_end");
        next = qz::arg<std::function<void()>>(a, 0);
    });

    // Played to its end: the screen calls the continue function; the main city's entry ends it.
    push("FIGHT.callFromServer100", {{"victory", 1001}, {"failure", 9}});
    // Kept apart from `replay`, which the second fight replaces, because its release is checked
    // after the main city is entered.
    auto first = replay;
    first->trigger("play_end");
    // A repeated "play_end" is ignored; otherwise the screen would be handed the continue function
    // twice.
    first->trigger("play_end");
    ASSERT_EQ(events, (std::vector<std::string>{"play_end"}));
    ASSERT_TRUE(next);
    next();
    // Calling the continue function does not end the fight. in_pvp stays set until the main city
    // is entered, so level-ups in between still wait.
    EXPECT_TRUE(dispatcher->in_pvp);
    qz::app().trigger("MainScene_enter");
    EXPECT_FALSE(dispatcher->in_pvp);
    EXPECT_TRUE(first->released());
    EXPECT_EQ(events, (std::vector<std::string>{"play_end", "released"}));

    // Laid over a running fight: no "play_end"; the app's "pvp_end" releases it at once, and a
    // level-up pops at once after it.
    qz::GuardModels::create({{"id", 77}, {"baseMercenary.id", 180001}, {"isLeader", 1}, {"level", 12}});
    push("FIGHT.callFromServer100", {{"victory", 9}, {"failure", 1001}});
    ASSERT_TRUE(dispatcher->in_pvp);
    qz::app().trigger("pvp_end");
    EXPECT_FALSE(dispatcher->in_pvp);
    EXPECT_TRUE(replay->released());
    // From level 12 to 13 with no replay running: the popup is there without any step of the
    // clock.
    levelUp(13);
    EXPECT_EQ(popups.size(), 1u);

    // No replay could be made: nothing waits for one.
    MainController::hooks().newFightPvp = nullptr;
    // in_pvp has to stay false here, or later level-ups would wait for a replay that does not
    // exist.
    push("FIGHT.callFromServer100", {{"victory", 9}});
    EXPECT_FALSE(dispatcher->in_pvp);
    EXPECT_TRUE(console.contains("FightPvp is not available yet"));
}

TEST_F(MainControllerTest, TheLastFightAndTheCardLotteryAreHandedOutAndTheLotteryOnlyOnce) {
    // The current role is 1001, so victory 1001 is a win and the rival is the other id, 9. The
    // award text splits at "|" into id:amount pairs: 1002:100 becomes coin 100, and 1430001:2
    // becomes the fragment item.
    push("FIGHT.callFromServer100", {{"victory", 1001}, {"failure", 9}, {"award", "1002:100|1430001:2"}});
    push("FIGHT.callFromServer101", {{"cardRewardList", {{{"id", 5}}, {{"id", 8}}, {{"id", 5}}}}, {"cardRewardId", 5}});
    auto [info, lottery] = dispatcher->getLastFightResult();
    EXPECT_EQ(info["win"], true);
    EXPECT_EQ(info["rival"], 9);
    EXPECT_EQ(info["award"]["coin"], 100);
    EXPECT_EQ(info["fragmentItem"]["id"], 1430001);
    EXPECT_FALSE(info.contains("challenge"));
    ASSERT_EQ(lottery["cellDatas"].size(), 3u);
    EXPECT_EQ(lottery["cellDatas"][1]["id"], 110011);
    // Card 5 is at places 1 and 3 of the list. The result is 3, so places count from 1 and the
    // last match is taken.
    EXPECT_EQ(lottery["drawnIdx"], 3);
    EXPECT_TRUE(dispatcher->getLastFightResult().second.is_null());

    // A lost fight names the winner; no card drawn gives 0; an unknown row keeps what was there.
    push("FIGHT.callFromServer100", {{"victory", 9}, {"failure", 1001}});
    // Card 5 is not in this list, which gives 0. The next push does hold its drawn card 8, but row
    // 4242 is unknown and the whole push is dropped; had it been taken, drawnIdx would be 1.
    push("FIGHT.callFromServer101", {{"cardRewardList", {{{"id", 8}}}}, {"cardRewardId", 5}});
    push("FIGHT.callFromServer101", {{"cardRewardList", {{{"id", 8}}, {{"id", 4242}}}}, {"cardRewardId", 8}});
    EXPECT_TRUE(console.contains("card_reward has no row 4242"));
    std::tie(info, lottery) = dispatcher->getLastFightResult();
    EXPECT_EQ(info["win"], false);
    EXPECT_EQ(info["rival"], 9);
    EXPECT_EQ(lottery["drawnIdx"], 0);
}

TEST_F(MainControllerTest, RepliesAndCurrencyPushesCopyOnlyThePresentNumbers) {
    const auto held = role();
    held->set("coin", 800);
    held->save();
    int hidden = 0;
    qz::app().bind("hide_first_sp", [&] { ++hidden; });

    session2.reply({{"message", 1}});  // a bare reply
    EXPECT_EQ(role()->field("coin"), 800);
    // A present 0 is copied, so coin falls from 800 to 0. Text is refused with a log line, null is
    // passed over, and isMoneyOne raises "hide_first_sp".
    session2.reply({{"message", 1}, {"roleCoin", 0}, {"prestige", "lots"}, {"userMoney", nullptr}, {"isMoneyOne", 1}});
    EXPECT_EQ(role()->field("coin"), 0);
    EXPECT_EQ(role()->field("prestige"), 500);
    EXPECT_TRUE(console.contains("Global: prestige is not a number, not copied"));
    EXPECT_EQ(hidden, 1);
    session2.reply({{"message", 2}, {"reiki", 30}, {"eliteSurplusTime", 5000}});  // error replies too
    EXPECT_EQ(role()->field("reiki"), 30);

    push("ROLE.callFromServer101", {{"roleCoin", 1200}, {"userMoney", 66}, {"vipExp", 900}});
    // Read from the store by id and not through the held pointer, to show that the push reached
    // the stored role; roleCoin in the record is "coin" there.
    EXPECT_EQ(qz::RoleModels::find(1001)->field("coin"), 1200);
    EXPECT_EQ(role()->field("userMoney"), 66);
    EXPECT_EQ(Account::find("me")->field("vipExp"), 900);  // the account record itself, saved
}

TEST_F(MainControllerTest, TutorialStepsPushedDuringAFightWaitForTheMainCity) {
    inBattle = true;
    push("ROLE.callFromServer106", {{"rookieId", 12}});
    EXPECT_TRUE(rookies.empty());
    // The role takes the new step at once; only the start of the tutorial is put off.
    EXPECT_EQ(role()->field("rookieId"), 12);
    inBattle = false;
    qz::app().trigger("MainScene_enter");
    clock.advance(0.4);
    EXPECT_TRUE(rookies.empty());
    clock.advance(0.11);
    EXPECT_EQ(rookies, (std::vector<Json>{12}));
    // Back at 0, so that the next entry into the main city does not start step 12 again.
    EXPECT_EQ(dispatcher->rookie, 0);
    enterMainCity();
    EXPECT_EQ(rookies.size(), 1u);
    push("ROLE.callFromServer106", {{"rookieId", 13}});
    EXPECT_EQ(rookies, (std::vector<Json>{12, 13}));
}

TEST_F(MainControllerTest, EveryThreeMinutesTheRoleIsResyncedWithoutTheSpinner) {
    std::vector<Json> rolls;
    qz::app().bind("timingBeltRoll", [&](const qz::Args& a) { rolls.push_back(qz::arg<Json>(a, 0)); });
    clock.advance(179);
    EXPECT_TRUE(session2.sent.empty());
    // 179 s and 1.05 s make 180.05 s, just past the first full period.
    clock.advance(1.05);
    EXPECT_EQ(rolls, (std::vector<Json>{180}));
    ASSERT_EQ(session2.sent.size(), 2u);
    EXPECT_EQ(session2.sent[0].service, "INSTANCE.getPhysical");
    EXPECT_EQ(session2.sent[0].args, (Json{{"no_loading", true}}));
    EXPECT_EQ(session2.sent[1].service, "INSTANCE.getPower");
    // The answers are given in the order of the requests: this one is for getPhysical, the refusal
    // with code 3 for getPower. maxPhysical and nextTime are stored under other names,
    // max_physical and physical_next_time.
    session2.answer({{"message", 1}, {"physical", 7}, {"maxPhysical", 20}, {"nextTime", 30}});
    session2.answer({{"message", 3}}, 3);
    EXPECT_EQ(role()->field("physical"), 7);
    EXPECT_EQ(role()->field("max_physical"), 20);
    EXPECT_EQ(role()->field("physical_next_time"), 30);
    EXPECT_NE(role()->field("max_power"), 60);  // the refused energy resync changed nothing
    clock.advance(180);
    EXPECT_EQ(rolls.size(), 2u);
}

TEST_F(MainControllerTest, ReleaseUnbindsOnlyItsOwnListeners) {
    int screen = 0;
    // A screen's own listener on a service the dispatcher hears too. It must survive both ends of
    // the dispatcher, as must the application listener below.
    session2.listenServiceEvent("ROLE.callFromServer101", [&](qz::BaseClass&, const Json&) { ++screen; });
    int hidden = 0;
    qz::app().bind("hide_first_sp", [&] { ++hidden; });
    // A reconnection: the dispatcher ends and a new one is made.
    MainController::destroyInstance();
    dispatcher = &MainController::init();
    // One is the screen's and one the new dispatcher's; a third would be left over from the old
    // dispatcher.
    EXPECT_EQ(session2.listeners("ROLE.callFromServer101"), 2u);
    push("ROLE.callFromServer101", {{"roleCoin", 5}});
    EXPECT_EQ(screen, 1);
    session2.reply({{"message", 1}, {"isMoneyOne", 1}});
    EXPECT_EQ(hidden, 1);
    MainController::destroyInstance();
    for (const std::string& service : MainController::pushes())
        EXPECT_EQ(session2.listeners(service), service == "ROLE.callFromServer101" ? 1u : 0u) << service;
    // 200 s is longer than the 180 s period, so a timer still alive would have sent its two
    // requests.
    clock.advance(200);
    EXPECT_TRUE(session2.sent.empty());  // its timer went with it
}

}  // namespace
