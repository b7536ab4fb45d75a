/*
 * Drives the level and chapter models through scripted server replies and checks the records,
 * events, dialogs and role totals that come out. A test first calls load(), which sends the
 * chapter request and answers it, so the records exist before anything is looked up. Later steps
 * call a model method and then answer() with the named request; answer() delivers the reply and
 * returns the parameters the model sent, and a non-zero last argument makes the reply an error.
 * The tests share the fixture's role, its switchable bags and a clock set by hand, so the steps
 * within one test build on each other.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/ModelRegistry.h"
#include "lib/App.h"
#include "lib/EventArgs.h"
#include "lib/StoreRegistry.h"
#include "models/LevelChapterModels.h"
#include "models/LevelModels.h"
#include "models/RoleModels.h"
#include "platform/scene/Label.h"
#include "scenes/Wiring.h"
#include "support/ModelsTest.h"
#include "support/NodeSearch.h"
#include "views/DialogView.h"

namespace {

using qz::Json;
using qz::LevelChapterModels;
using qz::LevelModels;

// The item, card and treasure bags as the bag check and the assault-flag count see them.
class Bag : public qz::Model<Bag> {};

// The shipped dungeon tables: chapters 1-3 (levels 1001-1003, 1011-1013, 1021-1023) and the elite
// chapters 51 (5001, 5002) and 52; cool-down 600 s, mop-ups of at most 10, a reset for 50 gold.
struct LevelTest : testsupport::ModelsTest {
    LevelTest() {
        Bag::setup("NatureModels", {"id", "baseOutfit.id", "lapNum"});
        for (const char* kind : {"equip", "mercenary", "treasure", "nature"}) {
            qz::ModelHooks hooks;
            hooks.className = kind;
            // The lambda keeps its own copy of the kind because it outlives this loop pass, but
            // reads fullBag through the fixture on each call. A test can therefore fill or empty a
            // bag after registration by assigning the string: 10 items against a size of 10 is
            // full, 0 is empty.
            hooks.count = [this, kind = std::string(kind)] {
                return kind == fullBag ? std::size_t(10) : std::size_t(0);
            };
            hooks.bagSize = [] { return 10.0; };
            // The four kinds hand out the same store, so a single Bag::create is seen whichever
            // kind the code under test looks through.
            hooks.store = [] { return Bag::store(); };
            qz::ModelRegistry::registerKind(kind, hooks);
        }
        // Runs after the kinds are registered and before any test body loads levels or expects a
        // dialog.
        qz::Wiring::installPetsAndDungeon();
        // Starting totals that later sums build on: 100 reiki plus a reward of 50 must read 150.
        // Level 12 just meets the gate of level 1011, and 50 physical covers the mop-up that asks
        // for 30.
        role({{"level", 12}, {"reiki", 100}, {"animalCoin", 30}, {"physical", 50}, {"userMoney", 500}});
    }
    // The count hooks hold a pointer to this fixture, so they must leave the registry before it
    // dies; otherwise a later lookup would call into a destroyed object.
    ~LevelTest() override {
        for (const char* kind : {"equip", "mercenary", "treasure", "nature"}) qz::ModelRegistry::unregisterKind(kind);
    }
    // Overwrites just the given fields of the current role and saves it, so a test can change one
    // value, such as the level, and keep the rest.
    static void role(const Json& fields) {
        const auto current = qz::RoleModels::curRole();
        for (auto& [k, v] : fields.items()) current->set(k, v);
        current->save();
    }
    // Builds one npcList entry. sId is the server's record id, which ends up in s_id, while id is
    // the table's level id by which the tests look records up. The last three arguments are star
    // flags, 1 for won and 0 for not.
    static Json level(int sId, int id, int fights, int easy, int normal = 0, int hard = 0) {
        return {{"id", sId},          {"baseInstanceNpc.id", id}, {"fightCount", fights},
                {"npcStatus1", easy}, {"npcStatus2", normal},     {"npcStatus3", hard}};
    }
    // Chapters 1 and 2 listed, 3 left out.
    void load(Json chapters = nullptr) {
        // A null argument picks the default reply; an empty array is not null and is sent as it
        // is.
        if (chapters.is_null())
            chapters =
                Json::array({{{"id", 1},
                              {"status", 1},
                              {"npcList", {level(1, 1001, 17, 1), level(2, 1002, 0, 1, 1), level(3, 1003, 0, 0)}},
                              {"awardInfo", "3#5"}},
                             {{"id", 2}, {"npcList", {level(4, 1011, 20, 0)}}}});
        // The request has to go out before answer() can match it by name. An error raised while
        // the reply is handled comes out of this helper, which the bad-reply cases rely on.
        LevelChapterModels::load();
        answer("INSTANCE.getInstanceInfo", {{"baseInstanceList", chapters}});
    }
    std::shared_ptr<qz::DialogView> dialog() { return testsupport::NodeSearch::inRunningScene<qz::DialogView>(); }
    static std::string text(qz::DialogView& view) { return view.getNode<platform::Label>("txt")->getString(); }

    // The kind whose bag reports itself full; empty means no bag is full.
    std::string fullBag;
};

// Covers how a reply is merged with the tables, what is skipped with a console line, and that a
// rejected reply leaves the earlier data alone.
TEST_F(LevelTest, LoadBuildsChaptersAndTheListedLevels) {
    int refreshed = 0;
    // The count is checked inside the listener because the order matters: whoever redraws on this
    // event already needs the levels. Six is three levels each for chapters 1 and 2, although
    // chapter 2's entry names just 1011.
    LevelChapterModels::store()->bind("refresh", [&] {
        ++refreshed;
        EXPECT_EQ(LevelModels::count(), 6u) << "the levels are in before the chapters' refresh";
    });
    // A non-zero value beforehand, so the 0 expected after the load proves a reset and not a
    // leftover default.
    LevelModels::lastFightTime() = 99;
    // Level 1011 appears twice, wrongly under chapter 1 with 5 fights and rightly under chapter 2
    // with 20. The expected 20 shows which entry counted.
    load(Json::array({{{"id", 1},
                       {"status", 1},
                       {"npcList", {level(1, 1001, 17, 1), level(2, 1002, 0, 1, 1), level(9, 1011, 5, 1)}},
                       {"awardInfo", "3#5"}},
                      {{"id", 2}, {"npcList", {level(4, 1011, 20, 0)}}},
                      {{"id", 99}, {"status", 1}}}));
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(LevelChapterModels::count(), 5u) << "every chapter of the table";
    EXPECT_EQ(LevelChapterModels::find(1)->field("levels"), (Json{1001, 1002, 1003}));
    EXPECT_EQ(LevelChapterModels::find(1)->field("opened_awards"), (Json{3, 5}));
    EXPECT_EQ(LevelChapterModels::find(2)->field("opened_awards"), Json::array());
    EXPECT_EQ(LevelModels::find(1001)->get("fightCount"), 17);
    EXPECT_EQ(LevelModels::find(1001)->get("s_id"), 1);
    EXPECT_EQ(LevelModels::find(1003)->get("fightCount"), 0) << "a level the entry does not name starts fresh";
    EXPECT_EQ(LevelModels::find(1011)->get("fightCount"), 20) << "chapter 1's entry for 1011 was skipped";
    EXPECT_FALSE(LevelModels::exists(1021)) << "chapter 3 was left out";
    EXPECT_TRUE(console.contains("level 1011 is not of chapter 1: skipped"));
    EXPECT_TRUE(console.contains("chapter 99 is not in level_chapter: skipped"));
    EXPECT_EQ(LevelModels::lastFightTime(), 0) << "0 when the reply has none";
    EXPECT_EQ(LevelModels::first()->id(), 1001);

    // A team column of one number, and of one text, is a list; a missing one is no difficulty.
    const auto first = LevelModels::find(1001);
    EXPECT_EQ(first->getTeams("easy"), Json({3003}));
    EXPECT_FALSE(first->getTeams("normal"));
    EXPECT_EQ(first->all_stars(), 1);
    EXPECT_TRUE(first->isPass());
    EXPECT_EQ(LevelModels::find(1003)->all_stars(), 3);
    // The one-time reward follows the difficulty's.
    const Json rewards = LevelModels::find(1003)->getRewards("easy");
    ASSERT_EQ(rewards["items"].size(), 1u);
    EXPECT_EQ(rewards["items"][0]["id"], 110011);
    EXPECT_EQ(rewards["coin"], 1200);
    EXPECT_EQ(rewards["reiki"], 30);

    // A bad reply changes nothing.
    const struct {
        Json chapters;
        std::string error;
    } bad[] = {
        {{{{"id", 1}, {"awardInfo", "3#x"}}}, "INSTANCE.getInstanceInfo: awardInfo of chapter 1 is not numbers"},
        {{{{"id", "one"}}}, "INSTANCE.getInstanceInfo: id of a chapter entry is no number"},
        {{{{"id", 1}, {"npcList", {{{"id", 1}, {"baseInstanceNpc.id", 1001}, {"fightCount", "many"}}}}}},
         "INSTANCE.getInstanceInfo: fightCount of level 1001 is no number"},
        {{{{"id", 1}, {"npcList", {{{"id", 1}}}}}},
         "INSTANCE.getInstanceInfo: an npcList entry of chapter 1 has no baseInstanceNpc.id"},
    };
    // Each reply must throw with its exact text, and reaching ADD_FAILURE means it was accepted.
    // The checks after the catch show that nothing was half applied: 1001 still has 17 fights and
    // the opened chests are still 3 and 5.
    for (const auto& c : bad) {
        try {
            load(c.chapters);
            ADD_FAILURE() << "no error: " << c.error;
        } catch (const qz::Error& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
        EXPECT_EQ(LevelModels::find(1001)->get("fightCount"), 17) << c.error;
        EXPECT_EQ(LevelChapterModels::find(1)->field("opened_awards"), (Json{3, 5})) << c.error;
    }
    int errors = 0;
    LevelChapterModels::store()->bind("load_error", [&] { ++errors; });
    LevelChapterModels::load();
    // An error code takes another path than a malformed reply: nothing is thrown, load_error fires
    // once and refresh stays at its single earlier call.
    answer("INSTANCE.getInstanceInfo", Json::object(), 4);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(refreshed, 1);

    LevelModels::lastFightTime() = 5;
    qz::StoreRegistry::destroyAll();
    EXPECT_EQ(LevelModels::lastFightTime(), 0) << "the soft restart forgets the cool-down";
}

// A level opens through its own easy star or the one of the level before it, also across a chapter
// border; a chapter opens through its first level or the server's status.
TEST_F(LevelTest, OpenRules) {
    load(
        Json::array({{{"id", 1}, {"npcList", {level(1, 1001, 0, 1, 1, 1), level(2, 1002, 0, 0), level(3, 1003, 0, 1)}}},
                     {{"id", 2}, {"npcList", {level(4, 1011, 0, 0)}}},
                     {{"id", 51}, {"npcList", {level(5, 5001, 0, 0)}}}}));
    struct Case {
        int id;
        bool open;
        const char* why;
    };
    const Case levels[] = {
        {1001, true, "the first level"},
        {5001, true, "the first elite level"},
        {1002, true, "1001's easy star"},
        {1003, true, "its own easy star"},
        {1011, true, "the last level of chapter 1 has its easy star alone"},
        {1012, false, "1011 has no easy star"},
        {5002, false, "5001 has no easy star"},
    };
    // 1012 is looked up though the reply never names it: listing chapter 2 created its record,
    // which is closed because 1011 before it has no star.
    for (const auto& c : levels) EXPECT_EQ(LevelModels::find(c.id)->can_attack(), c.open) << c.id << ": " << c.why;
    const Case chapters[] = {
        {1, true, "a starting chapter"},      {51, true, "a starting chapter"},
        {2, true, "its first level is open"}, {3, false, "left out of the reply: no level records"},
        {52, false, "left out of the reply"},
    };
    for (const auto& c : chapters)
        EXPECT_EQ(LevelChapterModels::find(c.id)->can_attack(), c.open) << c.id << ": " << c.why;
    // Chapters 1 and 2 are open and 3 is not, so 2 is next, even though 1002 in chapter 1 still
    // has no star.
    EXPECT_EQ(LevelChapterModels::getNextAttack()->id(), 2);
    EXPECT_EQ(LevelChapterModels::getEliteChapterToShow()->id(), 51);
    EXPECT_EQ(LevelChapterModels::find(2)->getNextAttackLevel()->id(), 1011);
    // Three stars on 1001, none on 1002 and one on 1003 make 4.
    EXPECT_EQ(LevelChapterModels::find(1)->stars(), 4);
    // Chapter 3 counts here although the reply left it out; the list follows the table, not what
    // is open.
    EXPECT_EQ(LevelChapterModels::getNormalChapter().size(), 3u);
    EXPECT_EQ(LevelChapterModels::getChaptersByPlate(2).size(), 2u);
    EXPECT_FALSE(LevelChapterModels::find(1)->getPrev());
    EXPECT_EQ(LevelChapterModels::find(1)->getNext()->id(), 2);

    // The two loads differ just by an empty npcList. That list, even without entries, is what
    // makes the chapter's status count.
    load(Json::array({{{"id", 3}, {"status", 1}}}));
    EXPECT_FALSE(LevelChapterModels::find(3)->can_attack()) << "a status without npcList is not taken";
    load(Json::array({{{"id", 3}, {"status", 1}, {"npcList", Json::array()}}}));
    EXPECT_TRUE(LevelChapterModels::find(3)->can_attack()) << "the server's status";
}

// Fights left set the mop-up count: 20 allowed less 17 used gives 3 for 1001. At zero left the
// number falls back to a full batch instead of 0.
TEST_F(LevelTest, WipesCountAndCoolDown) {
    load(Json::array({{{"id", 1}, {"npcList", {level(1, 1001, 17, 1), level(2, 1002, 20, 1)}}},
                      {{"id", 51}, {"npcList", {level(5, 5001, 3, 1)}}}}));
    EXPECT_EQ(LevelModels::find(1001)->getWipesCount(), 3);
    EXPECT_EQ(LevelModels::find(1002)->getWipesCount(), 10) << "none left in a normal chapter: the most";
    EXPECT_EQ(LevelModels::find(5001)->getWipesCount(), 3) << "none left in an elite chapter: its times";

    const double t = 1'700'000'000;
    LevelModels::lastFightTime() = t;
    const struct {
        double now;
        std::optional<std::string> left;
    } cases[] = {
        {t + 1, "00:09:59"},   {t + 600, "00:00:00"}, {t + 601, std::nullopt},
        {t + 0.4, "00:10:00"}, {t - 30, "00:10:00"},  // a mop-up ahead of the local clock
    };
    // The text counts down from 600 s: one second in leaves 599 s, or 00:09:59. At exactly 600 s
    // it is still a text of zeros, and past that there is no value. At 0.4 s the remaining 599.6 s
    // shows as 00:10:00, and a start 30 s in the future is capped there instead of showing
    // 00:10:30.
    for (const auto& c : cases) {
        clock.setNowMs(c.now * 1000);
        EXPECT_EQ(LevelModels::getWipeLeftTime(), c.left) << c.now - t;
    }
    // Moves the clock back inside the cool-down; at the last case's time the check after clearWipe
    // might pass without anything having been cleared.
    clock.setNowMs((t + 1) * 1000);
    LevelModels::clearWipe();
    answer("INSTANCE.clearRaidCD", Json::object());
    EXPECT_EQ(LevelModels::getWipeLeftTime(), std::nullopt);
}

// Walks the checks in turn: level gate, full bag, fights left, physical power. The callback's run
// count tells a fight that started from one that was refused or is waiting on a dialog.
TEST_F(LevelTest, FightCheck) {
    load(Json::array({{{"id", 1}, {"npcList", {level(1, 1001, 20, 1), level(2, 1002, 17, 1)}}},
                      {{"id", 2}, {"npcList", {level(4, 1011, 0, 0)}}}}));
    int ran = 0;
    const auto go = [&] { ++ran; };

    role({{"level", 11}});
    EXPECT_FALSE(LevelModels::find(1011)->checkFight(6, 1, go));
    EXPECT_TRUE(console.contains("Lv.12 开放"));
    role({{"level", 12}});

    fullBag = "treasure";
    EXPECT_FALSE(LevelModels::find(1002)->checkFight(6, 1, go));
    EXPECT_TRUE(console.contains("宝物背包已满！"));
    fullBag.clear();

    // 17 of 20 fights are used and 6 of 50 physical are asked for, so the callback runs within the
    // call and no dialog is needed.
    EXPECT_TRUE(LevelModels::find(1002)->checkFight(6, 1, go));
    EXPECT_EQ(ran, 1) << "fights left and physical power enough";

    // No fights left, no assault flag: the reset offer; a reset does not start the fight.
    EXPECT_FALSE(LevelModels::find(1001)->checkFight(6, 1, go));
    auto offer = dialog();
    ASSERT_TRUE(offer);
    EXPECT_EQ(text(*offer), "本副本的挑战次数已用完，是否花费 50金币 重置挑战次数?");
    offer->emit("confirm");
    EXPECT_EQ(answer("INSTANCE.resetFightCount", {{"fightCount", 0}}), (Json{{"baseInstanceNpcId", 1001}}));
    EXPECT_EQ(LevelModels::find(1001)->get("fightCount"), 0);
    EXPECT_EQ(ran, 1) << "the player taps again";
    // The offer must leave the scene, or the next search could find this old dialog instead of the
    // flag one.
    offer->removeFromParent();

    // A mop-up of 5 with 3 left and a flag held: the flag dialog, then the physical check.
    Bag::create({{"id", 1}, {"baseOutfit.id", 110011}, {"lapNum", 1}});
    // Here true does not mean the fight has begun: the callback count stays at 1 while the dialog
    // is up and reaches 2 on confirm. The 30 physical asked for is within the role's 50.
    EXPECT_TRUE(LevelModels::find(1002)->checkFight(30, 5, go));
    offer = dialog();
    ASSERT_TRUE(offer);
    EXPECT_EQ(text(*offer), "本副本的挑战次数已用完，是否使用强攻旗?");
    EXPECT_EQ(ran, 1);
    offer->emit("confirm");
    EXPECT_EQ(ran, 2);
}

// Follows one role through wins, losses, errors, a mop-up and chests; the totals carry over, so
// inserting a reward early shifts the later sums.
TEST_F(LevelTest, FightOutcomeMopUpAndChests) {
    load(Json::array({{{"id", 1}, {"npcList", {level(1, 1001, 0, 1, 0, 0), level(2, 1002, 0, 1, 1, 0)}}}}));
    std::vector<Json> results;
    LevelModels::store()->bind("fight_result", [&](const qz::Args& args) {
        results.push_back({qz::arg<int>(args, 1), qz::arg<Json>(args, 2)});
    });
    const auto l = LevelModels::find(1003);
    // Level 1003 is not in the reply and starts without stars. A win at star 3 sets npcStatus3
    // alone and leaves the easy star unset. In the award text 1003 adds 50 reiki (100 to 150) and
    // 1013 adds 20 animalCoin (30 to 50).
    l->battleReport(3, 1);
    EXPECT_EQ(answer("INSTANCE.fightNpc", {{"fightCount", 1}, {"award", "1003:50#1013:20"}}),
              (Json{{"baseInstanceNpcId", 1003}, {"star", 3}, {"endType", 1}}));
    EXPECT_EQ(LevelModels::find(1003)->get("npcStatus3"), 1);
    EXPECT_EQ(LevelModels::find(1003)->get("npcStatus1"), 0);
    EXPECT_EQ(qz::RoleModels::curRole()->get("reiki"), 150);
    EXPECT_EQ(qz::RoleModels::curRole()->get("animalCoin"), 50);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0][0], 1);
    EXPECT_EQ(results[0][1]["award_info"]["reiki"], 50);

    // End type 2 is a loss: the fight count still follows the reply, but no star or reward is
    // given, and listeners get a null award_info.
    l->battleReport(1, 2);
    answer("INSTANCE.fightNpc", {{"fightCount", 2}});
    EXPECT_EQ(LevelModels::find(1003)->get("npcStatus1"), 0) << "a loss wins no star";
    EXPECT_EQ(LevelModels::find(1003)->get("fightCount"), 2);
    EXPECT_EQ(qz::RoleModels::curRole()->get("reiki"), 150);
    EXPECT_TRUE(results[1][1]["award_info"].is_null());
    l->battleReport(1, 2);
    answer("INSTANCE.fightNpc", Json::object());
    EXPECT_EQ(LevelModels::find(1003)->get("fightCount"), 2) << "a reply without the count keeps it";
    EXPECT_EQ(results.size(), 3u);
    // This would have been a win, yet the error reply leaves the star unset and sends no
    // fight_result, so results stays at 3.
    l->battleReport(1, 1);
    answer("INSTANCE.fightNpc", Json::object(), 3);
    EXPECT_EQ(LevelModels::find(1003)->get("npcStatus1"), 0) << "an error changes nothing";
    EXPECT_EQ(results.size(), 3u);

    std::vector<std::string> seen;
    LevelModels::store()->bind("wipe_results", [&](const qz::Args& args) {
        // The level and the cool-down are read while the event is being delivered, so the string
        // records what a listener sees at that moment, not the state after the call.
        seen.push_back(qz::arg<Json>(args, 1).dump() + " count " + LevelModels::find(1002)->get("fightCount").dump() +
                       (LevelModels::getWipeLeftTime() ? " cooling" : ""));
    });
    LevelModels::find(1002)->doWipe(2, 2);
    EXPECT_EQ(answer("INSTANCE.raid",
                     {{"awardList", {{{"award", "1003:10"}}, {{"award", "1003:10#1013:5"}}}}, {"fightCount", 2}}),
              (Json{{"num", 2}, {"star", 2}, {"baseInstanceNpcId", 1002}}));
    // The two rounds are summed: 150 plus 10 plus 10 is 170 reiki, and 50 plus 5 is 55 animalCoin.
    // The result list names that second amount animalExp.
    EXPECT_EQ(qz::RoleModels::curRole()->get("reiki"), 170);
    EXPECT_EQ(qz::RoleModels::curRole()->get("animalCoin"), 55);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], R"([{"items":[],"reiki":10},{"animalExp":5,"items":[],"reiki":10}] count 2 cooling)")
        << "the listeners see the new count and the cool-down";

    // Chests at 3, 6 and 9 stars with 6 won.
    EXPECT_EQ(LevelChapterModels::find(1)->stars(), 4);
    // One star on 1001, two on 1002 and the hard one on 1003 make 4; these two updates bring it to
    // 6, exactly the second chest's threshold.
    LevelModels::find(1003)->updateAttribute("npcStatus1", 1);
    LevelModels::find(1003)->updateAttribute("npcStatus2", 1);
    const auto chapter = LevelChapterModels::find(1);
    Json chests = chapter->getAwards();
    ASSERT_EQ(chests.size(), 3u);
    EXPECT_EQ(chests[0]["active"], true);
    EXPECT_EQ(chests[1]["active"], true) << "a chest of exactly the stars won";
    EXPECT_EQ(chests[2]["active"], false);
    EXPECT_EQ(chests[0]["reward"], "1002:2000");
    EXPECT_TRUE(chapter->canGetAward());
    int opened = 0;
    LevelChapterModels::store()->bind("get_award", [&] { ++opened; });
    // The ids come from the list read before any chest was opened, and each goes out as rewardId.
    // Each reply must be answered before the next request, and each raises get_award once.
    for (const Json& chest : {chests[0]["id"], chests[1]["id"]}) {
        chapter->getInstanceAward(chest);
        EXPECT_EQ(answer("INSTANCE.getInstanceAward", Json::object()), (Json{{"rewardId", chest}}));
    }
    EXPECT_EQ(opened, 2);
    // Both reachable chests are now open and the third needs 9 stars against 6, so nothing is left
    // to collect. The list is read afresh below because the earlier copy still holds the state
    // before opening.
    EXPECT_FALSE(LevelChapterModels::find(1)->canGetAward());
    EXPECT_EQ(LevelChapterModels::find(1)->getAwards()[1]["opened"], true);
}

}  // namespace
