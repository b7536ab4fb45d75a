/*
 * Drives FightController through turns, pet casts and endings, and checks the log, the events and
 * the view's clock. Some tests call start() and let the view run until nothing is pending; others
 * call doAtk on one side to look at a single action. Battle plays actions with instant players,
 * while TimedPlayer gives them a length so that a turn and a pet skill can overlap. Stores and
 * settings are filled before the controller is made, and the auto flag, which is shared by the
 * whole program, is reset after each FightFlowTest.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "FightFixture.h"

namespace qz::fight::test {
namespace {

// Auto mode is off for a new application object (this test runs before any that set it).
TEST(FightFlowStartTest, AutoModeStartsOff) {
    EXPECT_FALSE(FightController::is_auto());
}

// A player that takes `seconds` (pets `petSeconds`) of view time; it counts the ordinary players
// playing at once, which one hand-over per turn keeps at one.
class TimedPlayer : public ActionPlayer {
public:
    // Shared by the players of one fight: playing goes up and down with them, most keeps the
    // highest value reached.
    class Stats {
    public:
        int playing = 0;
        int most = 0;
    };
    TimedPlayer(FightController& c, FightView& v, double seconds, bool pet, Stats& stats)
        : c_(c), v_(v), seconds_(seconds), pet_(pet), stats_(stats) {}
    void start() override {
        // Counted before the delay is set, so a second ordinary player started while one is still
        // waiting raises most to 2.
        if (!pet_) stats_.most = std::max(stats_.most, ++stats_.playing);
        v_.performWithDelay([this] { finish(); }, seconds_);
    }
    // The lengths are copied into the factory but stats is held by reference, so it must exist for
    // as long as players start and finish.
    static PlayerFactory factory(double seconds, double petSeconds, Stats& stats) {
        return [=, &stats](FightController& c, FightUnitModels& own, FightUnitModels&, FightView& v, ActionRecord r) {
            // The attacker is looked up on its own side and must be found there; its isFairy
            // decides which length applies and whether the player is counted.
            const bool pet = own.find(r.atker_id)->isFairy;
            return std::make_unique<TimedPlayer>(c, v, pet ? petSeconds : seconds, pet, stats);
        };
    }

private:
    void finish() {
        // Lowered before the hand-over, because onNextAttack can start the next player at once,
        // and the two would then be counted as overlapping.
        if (!pet_) --stats_.playing;
        onEnd();
        // onEnd may lead to the controller being released, and after that neither hand-over may be
        // made.
        if (c_.released()) return;
        // While the fight goes on, the turn is handed over. Once it is over, a player that ends
        // while others still run does nothing more, so onAllEnd waits for the last one.
        if (!c_.isOver())
            onNextAttack();
        else if (c_.runningPlayers() == 0)
            onAllEnd();
    }
    FightController& c_;
    FightView& v_;
    double seconds_;
    bool pet_;
    Stats& stats_;
};

class FightFlowTest : public ::testing::Test {
protected:
    // Runs even when an assertion stops the test, so auto mode does not leak into the next one.
    ~FightFlowTest() override { FightController::is_auto() = false; }
    void sixVsSix(bool pet = true) {
        b.ctx->HeroModels.loadWithGuardIds({1001, 1002, 1003, 1004, 1005, 1006});
        if (pet) b.ctx->HeroModels.setFairy(fx.extra["pet"]);
        b.ctx->NpcModels.loadWithTeamId(3001);
    }
    // Returns the unit's logged actions in log order; turns it passed are not among them.
    std::vector<Json> actionsOf(const std::string& id) const {
        std::vector<Json> out;
        for (const Json& j : b.json())
            if (j.contains("action") && j["action"]["atker"]["id"] == id) out.push_back(j["action"]);
        return out;
    }
    int count(const std::string& kind) const {
        const std::vector<Json> json = b.json();
        return static_cast<int>(
            std::count_if(json.begin(), json.end(), [&](const Json& j) { return j.contains(kind); }));
    }
    FightFixture fx;
    // Must stay below fx, which its initialiser uses.
    Battle b{fx};
};

TEST_F(FightFlowTest, StartingEnergy) {
    sixVsSix();
    EXPECT_EQ(b.hero(1)[FightUnit::energy], 70);  // 50 + an active type-3 talent's 20; the inactive 10 does not count
    EXPECT_EQ(b.hero(2)[FightUnit::energy], 50);
    EXPECT_EQ((*b.ctx->HeroModels.getFairy())[FightUnit::energy], 15);
    EXPECT_EQ((*b.ctx->NpcModels.getFairy())[FightUnit::energy], 0);
    EXPECT_EQ(b.hero(1).getAdditionEffects(106), (std::vector<long>{207}));
    EXPECT_EQ(b.ctx->skillEffectsOf(b.hero(1), *b.ctx->skill(106)).size(), 3u);
}

TEST_F(FightFlowTest, DownAndStunnedUnitsPassButTheirTurnsCount) {
    sixVsSix(false);
    // One round gives each fighter a single turn, so an attack_num of 1 below shows that the lost
    // turn was counted.
    b.ctx->config.FIGHT_MAX_BOUTS = 1;
    b.hero(2)[FightUnit::hp] = 0;
    SkillEffectModels stun;
    stun.effect_type = 1;
    stun.amount = 99;
    // Put straight into take_effects, so no chance is rolled. The instance points at the local
    // stun, which has to exist while the fight runs.
    EffectInstance held;
    held.effect = &stun;
    held.id = "effect_stun";
    // Expiry is measured in the caster's own turns, and 99 of them cannot pass in a one-round
    // fight.
    held.amount = 99;
    held.atker_id = b.npc(1).id;
    b.hero(3).take_effects.push_back(held);
    b.hero(3)[FightUnit::energy] = 100;  // full energy, yet no special skill
    b.make().start();
    b.view.runUntilIdle();
    EXPECT_EQ(b.hero(2)[FightUnit::attack_num], 1);
    EXPECT_EQ(b.hero(3)[FightUnit::attack_num], 1);
    EXPECT_TRUE(actionsOf(b.hero(3).id).empty());
    int passes = 0;
    for (const Json& j : b.json())
        if (j.contains("pass")) passes += j["pass"] == b.hero(2).id || j["pass"] == b.hero(3).id;
    EXPECT_EQ(passes, 2);
}

TEST_F(FightFlowTest, SilencedUnitsUseTheirCommonSkill) {
    sixVsSix(false);
    SkillEffectModels silence;
    silence.effect_type = 9;
    EffectInstance held;
    held.effect = &silence;
    held.id = "effect_silence";
    held.amount = 99;
    held.atker_id = b.npc(1).id;
    b.hero(2).take_effects.push_back(held);
    // Full energy would otherwise call for the special skill, so the common one in the log can
    // only come from the silence.
    b.hero(2)[FightUnit::energy] = 100;
    b.make();
    // Calls the side directly instead of start(), so the log's last entry is this unit's action.
    b.controller->pHero->doAtk(b.hero(2), *b.controller->pNpc);
    EXPECT_EQ(b.json().back()["action"]["atker"]["skill_id"], b.hero(2).c_skill);
    EXPECT_EQ(b.json().back()["action"]["advance_skill"], false);
}

TEST_F(FightFlowTest, AnEnemyPetGainingEnoughForThreeCastsCastsNestedInnermostFirst) {
    fx.config.FIGHT_ANIMAL_ADD_ANGER = 100;
    // The battle was built before the setting changed, so the new value has to be put into its
    // context too.
    b.ctx->config = fx.config;
    b.ctx->HeroModels.loadWithIds({2004, 0, 0, 0, 0, 0});
    b.ctx->NpcModels.loadWithTeamId(3003);
    b.make();
    b.controller->pNpc->doAtk(b.npc(1), *b.controller->pHero);
    // Three pet casts and the action that set them off.
    ASSERT_EQ(b.log.size(), 4u);
    const std::string pet = b.ctx->NpcModels.getFairy()->id;
    const std::vector<Json> log = b.json();
    // Starts below zero so that the first comparison holds even if the target was left at 0 hp.
    double previous = -1;
    for (int i = 0; i < 3; ++i) {
        const Json& a = log[static_cast<std::size_t>(i)]["action"];
        EXPECT_EQ(a["atker"]["id"], pet);
        EXPECT_EQ(a["user_trigger"], true);
        const double hp = a["under_atkers"][0]["hp"];
        EXPECT_GT(hp, previous);  // the innermost cast rolled last, so it left the lowest hp
        previous = hp;
    }
    EXPECT_EQ(log[3]["action"]["atker"]["id"], b.npc(1).id);
    // What is left after the third cast does not pay for a fourth.
    EXPECT_EQ((*b.ctx->NpcModels.getFairy())[FightUnit::energy], 10);
}

TEST_F(FightFlowTest, BossSkillEventsAtPlayAndAtItsPlayersEnd) {
    b.ctx->HeroModels.loadWithIds({2001, 0, 0, 0, 0, 0});
    b.ctx->NpcModels.loadWithIds({0, 0, 0, 2004, 0, 0});
    b.npc(4)[FightUnit::energy] = 100;
    b.make();
    b.controller->pNpc->doAtk(b.npc(4), *b.controller->pHero);
    EXPECT_EQ(b.events.names(), (std::vector<std::string>{"boss_skill_before"}));
    // No time passes, but a callback due now runs, which is enough for an instant player to
    // finish.
    b.view.advance(0);  // the player ends (and the fight goes on)
    std::vector<std::string> first = b.events.names();
    // The fight goes on within the same advance and may add events, so only the first two are
    // compared. If there were fewer, resize would pad with empty names and the comparison would
    // fail.
    first.resize(2);
    EXPECT_EQ(first, (std::vector<std::string>{"boss_skill_before", "boss_skill_after"}));
}

TEST_F(FightFlowTest, RoundOutWhenTheRoundAfterTheLimitWouldBegin) {
    // Three rounds are played in full; the limit shows only when a fourth would begin, hence three
    // round entries and a view left at 3 of 3.
    fx.config.FIGHT_MAX_BOUTS = 3;
    b.ctx->config = fx.config;
    sixVsSix();
    // Set after loading, because loading is what gives the units their attack. The least damage is
    // a tenth of attack, so with 0 it is 0 as well.
    for (FightUnitModels* s : {&b.ctx->HeroModels, &b.ctx->NpcModels})
        for (const auto& u : s->units()) (*u)[FightUnit::atk] = 0;  // no one is ever hurt
    int roundOuts = 0, fightEnds = 0;
    FightController& c = b.make();
    c.onRoundOut = [&] { ++roundOuts; };
    c.onFightEnd = [&] { ++fightEnds; };
    c.start();
    b.view.runUntilIdle();
    EXPECT_EQ(roundOuts, 1);
    // Running out of rounds is told through onRoundOut alone.
    EXPECT_EQ(fightEnds, 0);
    EXPECT_EQ(count("round"), 3);
    EXPECT_EQ(b.view.round, (std::pair<int, int>{3, 3}));
    EXPECT_EQ(b.json().back()["end"], "round_out");
}

TEST_F(FightFlowTest, OwnPetCastsAtOnceWithAutoOnNestedBeforeTheActor) {
    FightController::is_auto() = true;
    sixVsSix();
    FightUnit& pet = *b.ctx->HeroModels.getFairy();
    pet[FightUnit::energy] = 35;  // + 10 at the first hero action reaches the cost of 40
    b.make();
    b.controller->pHero->doAtk(b.hero(1), *b.controller->pNpc);
    // The hero's action triggers the cast, yet the pet's entry comes first because the nested cast
    // is logged before the hero's own.
    ASSERT_EQ(b.log.size(), 2u);
    EXPECT_EQ(b.json()[0]["action"]["atker"]["id"], pet.id);
    EXPECT_EQ(b.json()[1]["action"]["atker"]["id"], b.hero(1).id);
    EXPECT_EQ(b.events.names(), (std::vector<std::string>{"fairy_skill_before"}));
    EXPECT_EQ(b.events.events[0].args()["own"], true);
}

TEST_F(FightFlowTest, WithAutoOffThePlayerIsToldAfterAPauseUnlessAPetSkillPlays) {
    for (const bool tap : {false, true}) {
        SCOPED_TRACE(tap ? "tapped" : "waited");
        Battle battle(fx);
        battle.ctx->HeroModels.loadWithGuardIds({1001, 1002, 0, 0, 0, 0});
        FightUnit& pet = battle.ctx->HeroModels.setFairy(fx.extra["pet"]);
        battle.ctx->NpcModels.loadWithTeamId(3002);
        pet[FightUnit::energy] = 35;
        // Players last one second here, so a tapped pet skill is still playing when the 0.15
        // second pause runs out.
        TimedPlayer::Stats stats;
        battle.controller = std::make_unique<FightController>(*battle.ctx, battle.view, battle.events,
                                                              TimedPlayer::factory(1, 1, stats), &battle.log);
        battle.controller->pHero->doAtk(battle.hero(1), *battle.controller->pNpc);
        EXPECT_TRUE(battle.events.names().empty());
        if (tap) battle.view.tapFairySkill(109);
        // Stops just short of 0.15 seconds; the next step goes to 0.151. The wait case must go
        // from no event to one between the two, while the tapped case has its event already and
        // gains none.
        battle.view.advance(0.149);
        EXPECT_EQ(battle.events.names().size(), tap ? 1u : 0u);
        battle.view.advance(0.002);
        if (tap) {
            EXPECT_EQ(battle.events.names(), (std::vector<std::string>{"fairy_skill_before"}));
        } else {
            ASSERT_EQ(battle.events.names(), (std::vector<std::string>{"fight_fairy_can_skill"}));
            EXPECT_DOUBLE_EQ(battle.events.events[0].at, 0.15);
            // 35 and the 10 gained from the action; nothing has been spent, since the pet has not
            // cast.
            EXPECT_EQ(battle.events.events[0].args()["energy"], 45);
        }
    }
}

TEST_F(FightFlowTest, PetBonusesShowOneAfterAnotherOnEveryLivingMember) {
    sixVsSix();
    b.hero(6)[FightUnit::hp] = 0;
    FightController& c = b.make();
    double doneAt = -1;
    c.playAnimalAttrUpVfx(&fx.extra["pet"]["up_info"], [&] { doneAt = b.view.now(); });
    b.view.runUntilIdle();
    // Three bonuses start 0.3 seconds apart, at 0, 0.3 and 0.6, and the callback waits another 0.3
    // after the last.
    EXPECT_DOUBLE_EQ(doneAt, 0.9);
    std::vector<std::string> shown;
    // A recorded call starts with its time, then the unit id and the call's name, so the text
    // before the first space is the time it was shown.
    for (const std::string& call : b.view.calls)
        if (call.find(b.hero(1).id + " showState") != std::string::npos)
            shown.push_back(call.substr(0, call.find(' ')));
    EXPECT_EQ(shown, (std::vector<std::string>{"0.0", "0.3", "0.6"}));
    for (const std::string& call : b.view.calls) EXPECT_EQ(call.find(b.hero(6).id + " showState"), std::string::npos);

    bool done = false;
    // With no bonuses the callback runs inside the call, which is why done is checked without
    // running the view.
    c.playAnimalAttrUpVfx(nullptr, [&] { done = true; });
    EXPECT_TRUE(done);
}

// Mend: a side wiped by round-start effects still ends the fight, once, at the next frame.
TEST_F(FightFlowTest, ASideWipedAtRoundStartEndsTheFightOnce) {
    b.ctx->HeroModels.loadWithIds({2001, 0, 0, 0, 0, 0});
    b.ctx->NpcModels.loadWithIds({2001, 2002, 0, 0, 0, 0});
    // Lowers hp by a flat 5000 at a round's start. It is placed by hand because setEffect would
    // already take the hp once while applying it.
    SkillEffectModels burn;
    burn.baseAttrId = 3;
    burn.attr_name = "hp";
    burn.changeType = 2;
    burn.base_value_type = 1;
    burn.base_value = 5000;
    burn.occasion = 2;
    for (int p : {1, 2}) {
        EffectInstance held;
        held.effect = &burn;
        held.id = "effect_burn" + std::to_string(p);
        held.atker_id = b.hero(1).id;
        b.npc(p).take_effects.push_back(held);
    }
    int ends = 0;
    FightController& c = b.make();
    c.onFightEnd = [&] { ++ends; };
    c.start();
    // The side is already down, but ending inside start() would call back before the caller has
    // control again.
    EXPECT_EQ(ends, 0);
    b.view.runUntilIdle();
    EXPECT_EQ(ends, 1);
    // Nobody acts: the fight is decided before the first turn of the round.
    EXPECT_EQ(count("action"), 0);
    EXPECT_EQ(b.json().back()["win"], true);
}

// Mend: a skill that finds no target passes the turn instead of stopping the fight.
TEST_F(FightFlowTest, ASkillWithoutTargetPasses) {
    b.ctx->HeroModels.loadWithIds({2001, 0, 0, 0, 0, 0});
    b.ctx->NpcModels.loadWithIds({2001, 0, 0, 0, 0, 0});
    b.hero(1).c_skill = 111;  // range 0
    // Without a special skill the hero has only the targetless one, so it passes however much
    // energy it gathers. The other side still acts and brings the fight to an end.
    b.hero(1).h_skill = 0;
    b.make().start();
    b.view.runUntilIdle();
    EXPECT_GT(count("pass"), 0);
    EXPECT_EQ(count("end"), 1);
    EXPECT_TRUE(actionsOf(b.hero(1).id).empty());
}

// Mend: one hand-over per turn, whichever of a turn's action and a pet skill ends first.
TEST_F(FightFlowTest, APetSkillOverlappingATurnNeverDoublesTurns) {
    FightController::is_auto() = true;
    // First the pet skill ends before the turn it overlaps, then after it. Both ends try to hand
    // the turn over, and only one may succeed.
    for (const auto& [turn, pet] : {std::pair{1.0, 0.5}, std::pair{0.5, 1.0}}) {
        SCOPED_TRACE(std::to_string(turn) + " s turns, " + std::to_string(pet) + " s pet skills");
        Battle battle(fx);
        battle.ctx->HeroModels.loadWithGuardIds({1001, 1002, 1003, 1004, 1005, 1006});
        battle.ctx->HeroModels.setFairy(fx.extra["pet"]);
        battle.ctx->NpcModels.loadWithTeamId(3001);
        TimedPlayer::Stats stats;
        battle.controller = std::make_unique<FightController>(*battle.ctx, battle.view, battle.events,
                                                              TimedPlayer::factory(turn, pet, stats), &battle.log);
        battle.controller->start();
        battle.view.runUntilIdle();
        // Pet players are left out of this count, so 2 would mean two ordinary turns at once.
        EXPECT_EQ(stats.most, 1);
        int ends = 0;
        for (const Json& j : battle.json()) ends += j.contains("end");
        EXPECT_EQ(ends, 1);
    }
}

// Mend: passes loop instead of recursing, so thousands of lost turns in a row are fine.
TEST_F(FightFlowTest, ThousandsOfPassesInARowDoNotRecurse) {
    fx.config.FIGHT_MAX_BOUTS = 3000;
    b.ctx->config = fx.config;
    sixVsSix();
    SkillEffectModels stun;
    stun.effect_type = 1;
    stun.amount = 1;
    // Stuns both sides, so that no action comes between the passes.
    for (FightUnitModels* s : {&b.ctx->HeroModels, &b.ctx->NpcModels})
        for (FightUnit* u : s->members()) {
            EffectInstance held;
            held.effect = &stun;
            held.id = "effect_stun_" + u->id;
            held.amount = 1;
            held.atker_id = b.ctx->HeroModels.getFairy()->id;  // a pet's stun never wears off
            u->take_effects.push_back(held);
        }
    b.make().start();
    b.view.runUntilIdle();
    // Twelve fighters pass in each of 3000 rounds, 36000 passes in all; the pets add none.
    EXPECT_EQ(count("pass"), 3000 * 12);
    EXPECT_EQ(b.json().back()["end"], "round_out");
}

TEST_F(FightFlowTest, AControllerGoneMidFightLeavesNothingBehindInTheView) {
    sixVsSix();
    int ends = 0;
    b.make().onFightEnd = [&] { ++ends; };
    b.controller->start();
    // Callbacks set by the players are still due in the view and run below, so they must do
    // nothing once their controller is gone.
    b.controller.reset();  // with its players; their hand-overs still wait in the view
    b.view.runUntilIdle();
    EXPECT_EQ(ends, 0);
    // The first action was logged inside start(), before the controller went; a second would mean
    // a leftover callback had carried the fight on.
    EXPECT_EQ(count("action"), 1);
}

TEST(SkillTimingTest, AHitBeyondTheListIsAnError) {
    FightFixture fx;
    auto ctx = fx.context();
    const SkillModels& s = *ctx->skill(101);  // hits at 0.3 and 0.6
    EXPECT_EQ(s.getHarmCount(), 2u);
    // Indexes start at 0, so 1 is the second and last hit and 2 is the first one out of range.
    EXPECT_DOUBLE_EQ(s.getHarmTime(1), 0.6);
    EXPECT_DOUBLE_EQ(s.getStartHitTime(), 0);
    try {
        s.getHarmTime(2);
        // Reached only if the call above returns instead of throwing.
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "harm_time not index:2");
    }
}

}  // namespace
}  // namespace qz::fight::test
