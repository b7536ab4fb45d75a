/*
 * Plays the same seeded battle twice, headless through FightSim and on the battle screen frame by
 * frame, and requires both event logs to be equal as JSON lines. For the screen run the player
 * factory is wrapped, so each action's player notes when it started and when it first handed the
 * turn over. The test reads those notes to check how a pet's cast and the ordinary action it
 * overlaps share the next turn.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/RunningSkills.h"
#include "models/FairyModels.h"
#include "models/GuardModels.h"
#include "models/RoleModels.h"
#include "platform/Scheduler.h"
#include "platform/scene/Director.h"
#include "scenes/Wiring.h"
#include "support/ModelsTest.h"
#include "views/fight/AppFightConfig.h"
#include "views/fight/BattleWiring.h"
#include "views/fight/CombatantPet.h"
#include "views/fight/FightController.h"
#include "views/fight/FightSim.h"
#include "views/fight/GuardCardSource.h"
#include "views/fight/RecordingEventSink.h"
#include "views/fight/SkillController.h"
#include "views/fight/StaticFightTables.h"
#include "views/fight/screen/FightView.h"

namespace {

using qz::Json;
using namespace qz::fight;

// When each player started and handed over, in the order things happened.
class Played {
public:
    bool pet = false;
    // A position on a counter that starts and hand-overs share. Two events in the same frame
    // therefore still have an order, which frame numbers alone would not give.
    long started = 0;
    // Stays 0 until the first hand-over; the counter is raised before use, so real positions begin
    // at 1.
    long handedOver = 0;
    long startFrame = 0;
    long handFrame = 0;
};

// Passes a screen player's calls through and notes them.
class NotedPlayer : public ActionPlayer {
public:
    // The index is taken before the entry is pushed, so it is that of the new entry. An index is
    // kept and not a reference, because the log may move its entries as it grows.
    NotedPlayer(std::unique_ptr<ActionPlayer> inner, std::vector<Played>& log, long& tick, const long& frame, bool pet)
        : inner_(std::move(inner)), log_(log), tick_(tick), frame_(frame), index_(log.size()) {
        log_.push_back(Played{pet, 0, 0, 0, 0});
    }
    void start() override {
        // The callbacks are set before the inner player starts, as it may call them from within
        // start().
        inner_->onNextAttack = [this] {
            // Only the first hand-over is noted, though every one is passed on.
            if (log_[index_].handedOver == 0) {
                log_[index_].handedOver = ++tick_;
                log_[index_].handFrame = frame_;
            }
            // Passed on after noting, so an action that starts from inside this call gets a later
            // position than the hand-over that caused it.
            if (onNextAttack) onNextAttack();
        };
        inner_->onEnd = [this] {
            if (onEnd) onEnd();
        };
        inner_->onAllEnd = [this] {
            if (onAllEnd) onAllEnd();
        };
        // Noted before the inner start, so that whatever happens inside it is counted as later.
        log_[index_].started = ++tick_;
        log_[index_].startFrame = frame_;
        inner_->start();
    }

private:
    std::unique_ptr<ActionPlayer> inner_;
    std::vector<Played>& log_;
    long& tick_;
    const long& frame_;
    std::size_t index_;
};

// The client's own fight (six guard cards and the pet against the team 3001 with its pet, auto on)
// played headless and on the battle screen.
class FightOnScreenTest : public testsupport::ModelsTest {
protected:
    FightOnScreenTest() {
        qz::Wiring::install();
        BattleWiring::install();
        // The models may already hold a role, and then it is used as it is.
        if (!qz::RoleModels::curRole()) {
            qz::RoleModels::refresh(Json::array({{{"id", 1001}, {"name", "甲"}, {"level", 12}}}), {{"clear", true}});
            qz::RoleModels::first()->enterGame();
            session.answer({{"message", 1}});
        }
        const long mercenaries[] = {180101, 180102, 180103, 180104, 180105, 180106};
        // The cards get the ids 1 to 6, which the options below name as the hero cards.
        for (long i = 0; i < 6; ++i)
            qz::GuardModels::create({{"id", i + 1}, {"baseMercenary.id", mercenaries[i]}, {"level", 10}});
        qz::GuardModels::reCalcAll();
        qz::FairyModels::create({{"id", 77}, {"baseAnimal.id", 6}, {"level", 12}, {"status", 1}});
        options.heroCards = {1, 2, 3, 4, 5, 6};
        options.pet = CombatantPet::record();
        options.enemyTeam = 3001;
        options.autoMode = true;
        config = AppFightConfig::read();
    }
    // These settings are static and would otherwise carry over into the next test.
    ~FightOnScreenTest() override {
        FightController::is_auto() = false;
        qz::FightView::speedStep() = 1;
        platform::Scheduler::shared().setTimeScale(1);
    }

    std::string headless(std::uint64_t seed) {
        FightSim sim(tables, &guards, config, options);
        return FightSim::jsonLines(sim.run(seed));
    }

    // The same fight played by the screen's players on the virtual clock, frame by frame.
    std::string onScreen(std::uint64_t seed, int step, std::vector<Played>& played) {
        // Loads the same cards, pet, enemy team and seed as the headless run, so a difference in
        // the logs comes from how the screen plays the fight.
        BattleContext ctx(tables, &guards, config);
        ctx.HeroModels.loadWithGuardIds(options.heroCards);
        ctx.HeroModels.setFairy(options.pet);
        ctx.NpcModels.loadWithTeamId(options.enemyTeam);
        ctx.seed(seed);
        FightController::is_auto() = true;
        qz::FightView::speedStep() = step;
        auto [scene, view] = qz::FightView::createScene();
        platform::Director::shared().pushScene(scene);
        frame();
        long tick = 0;
        long frames = 0;
        PlayerFactory screen = qz::FightView::playerFactory();
        PlayerFactory noted = [&](FightController& c, FightUnitModels& own, FightUnitModels& enemy,
                                  qz::fight::FightView& v, ActionRecord record) -> std::unique_ptr<ActionPlayer> {
            // Looked up before the record is moved into the screen's player below. An actor that
            // is not found counts as no pet.
            const FightUnit* actor = c.getUnitModel(record.atker_id);
            const bool pet = actor && actor->isFairy;
            return std::make_unique<NotedPlayer>(screen(c, own, enemy, v, std::move(record)), played, tick, frames,
                                                 pet);
        };
        FightLog log;
        RecordingEventSink sink;
        bool ended = false;
        {
            // Lives in an inner scope, so the controller is gone before the running skills are
            // checked and the scene is popped, while the counters and logs it uses still exist.
            FightController controller(ctx, *view, sink, noted, &log);
            controller.onFightEnd = [&] { ended = true; };
            controller.onRoundOut = [&] { ended = true; };
            controller.start();
            // Goes on after the fight has ended until the skills still running are finished too.
            // The cap of 36000 frames turns a fight that hangs into a failed check instead of an
            // endless loop.
            while (frames < 60 * 60 * 10 && !(ended && qz::RunningSkills::of("SkillController").empty())) {
                frame();
                ++frames;
            }
            EXPECT_TRUE(ended) << "seed " << seed << " x" << step << " did not end";
        }
        EXPECT_TRUE(qz::RunningSkills::of("SkillController").empty());
        platform::Director::shared().popScene();
        frame();
        return FightSim::jsonLines(log);
    }

    StaticFightTables tables;
    GuardCardSource guards;
    FightConfig config;
    FightSim::Options options;
};

TEST_F(FightOnScreenTest, TheScreenDecidesWhatTheEngineDecides) {
    int petFirst = 0;  // a pet skill's hand-over before the ordinary one it overlapped
    int petLast = 0;   // the ordinary hand-over held until the pet skill's own
    for (const std::uint64_t seed : {1, 7, 42}) {
        const std::string expected = headless(seed);
        // Two empty logs would be equal, so an empty one must not get as far as the comparison.
        ASSERT_FALSE(expected.empty());
        for (const int step : {1, 3}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " x" + std::to_string(step));
            std::vector<Played> played;
            const std::string shown = onScreen(seed, step, played);
            EXPECT_EQ(shown, expected);
            // A pet cast nested in an ordinary action starts just before it.
            for (std::size_t i = 0; i + 1 < played.size(); ++i) {
                const Played& pet = played[i];
                const Played& next = played[i + 1];
                // Neighbouring start positions mean that nothing was handed over in between. With
                // a pet start at 5 and the next at 6, hand-overs at 7 for the pet and 8 for the
                // other count as petFirst; the reverse counts as petLast.
                if (!pet.pet || next.pet || next.started != pet.started + 1) continue;
                if (pet.handedOver < next.handedOver) ++petFirst;
                if (next.handedOver >= pet.handedOver) continue;
                ++petLast;
                // The held turn goes at the pet's own hand-over: the next action starts right then.
                bool nextTurn = false, later = false;
                for (const Played& p : played) {
                    // With the pet's hand-over at 8, some player must have started at 9 in the
                    // same frame. If nothing started after 8 at all, there was no turn left to
                    // hold.
                    nextTurn = nextTurn || (p.started == pet.handedOver + 1 && p.startFrame == pet.handFrame);
                    later = later || p.started > pet.handedOver;
                }
                EXPECT_TRUE(nextTurn || !later) << "player " << i;
            }
        }
    }
    // Both orders have to occur somewhere in the six runs, or the checks on held turns might have
    // passed without being used.
    EXPECT_GT(petFirst, 0);
    EXPECT_GT(petLast, 0);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
