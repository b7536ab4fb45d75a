/*
 * These tests drive `FightPve` from its creation to its release, with a fake session in place of
 * the server. The fixture's `start` creates a driver and usually holds the wave through a
 * `startFight` listener; `end` then forces a result, so no fight has to be played out. The outcome
 * goes to `session.sent`, `session.answer` plays the server's reply, and the result dialogs are
 * pressed by touch. App events, hooks and the battle context are shared by the whole process, so
 * each case takes down what it has set up.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/AppHooks.h"
#include "lib/Music.h"
#include "lib/RunningSkills.h"
#include "models/EmbattleModels.h"
#include "models/GuardModels.h"
#include "models/LevelModels.h"
#include "models/RoleModels.h"
#include "platform/AudioEngine.h"
#include "platform/Scheduler.h"
#include "platform/SilentAudioEngine.h"
#include "platform/scene/Director.h"
#include "platform/skeleton/WorldClock.h"
#include "platform/touch/TouchInjector.h"
#include "scenes/Wiring.h"
#include "support/ModelsTest.h"
#include "support/NodeSearch.h"
#include "views/fight/BattleWiring.h"
#include "views/fight/FightController.h"
#include "views/fight/FightLose.h"
#include "views/fight/FightPve.h"
#include "views/fight/FightWin.h"
#include "views/fight/WiredFightTest.h"
#include "views/fight/screen/FightPauseView.h"
#include "views/fight/screen/FightView.h"

namespace {

using qz::FightPve;
using qz::Json;
using qz::fight::FightController;
using qz::fight::FightUnit;

// Six level-10 cards on the line-up (no pet), level 1002 of the shipped tables (20 attempts,
// 6 physical power, `npc_time` 1.2), a role of level 12 with 50 physical power.
class FightPveTest : public qz::fight::test::WiredFightTest {
protected:
    // Each card needs two rows with the same `baseMercenary.id`: the guard itself and its place on
    // the line-up, where `status` 1 means it is placed. `reCalcAll` comes after the loop so that
    // it covers the six guards.
    FightPveTest() {
        qz::fight::BattleWiring::context().seed(7);
        role({{"level", 12}, {"physical", 50}, {"exp", 0}});
        const long mercenaries[] = {180101, 180102, 180103, 180104, 180105, 180106};
        for (long i = 0; i < 6; ++i) {
            qz::GuardModels::create({{"id", i + 1}, {"baseMercenary.id", mercenaries[i]}, {"level", 10}});
            qz::EmbattleModels::create(
                {{"id", i + 1}, {"status", 1}, {"position", i + 1}, {"baseMercenary.id", mercenaries[i]}});
        }
        qz::GuardModels::reCalcAll();
        level = qz::LevelModels::create(*qz::TableMetaHelper::getRow("level", 1002));
        previousToast = qz::AppHooks::shared().tipsboxShow;
        // This hook and the one below capture `this`, so the destructor must take them back before
        // the fixture's members go.
        qz::AppHooks::shared().tipsboxShow = [this](const std::string& text) { toasts.push_back(text); };
        FightPve::storyUnload() = [this] { ++unloads; };
        // The scene running before a fight; leaving a fight must bring back this very object.
        stage = platform::Director::shared().getRunningScenePtr();
    }
    // Puts back what outlives the fixture: the hooks, the app's listeners, the auto flag, the
    // scheduler's speed and the world clock. Without it a later test could call into a destroyed
    // fixture or run at the battle's speed.
    ~FightPveTest() override {
        FightPve::storyUnload() = {};
        qz::AppHooks::shared().tipsboxShow = previousToast;
        qz::app().unbind("startFight pve_end enterDungeon fight_event on_pve_win");
        FightController::is_auto() = false;
        platform::Scheduler::shared().setTimeScale(1);
        platform::WorldClock::shared().play();
    }
    // Writes the given fields to the current role and saves once after the last one.
    static void role(const Json& fields) {
        const auto current = qz::RoleModels::curRole();
        for (auto& [k, v] : fields.items()) current->set(k, v);
        current->save();
    }
    // The driver on `teams`, up to its first wave's start; `startFight` held by a listener unless
    // `hold` is false.
    std::shared_ptr<FightPve> start(Json teams, bool hold = true, Json event = nullptr) {
        if (hold)
            qz::app().bind("startFight", [this](const qz::Args& a) {
                held = qz::arg<std::shared_ptr<FightController>>(a, 0);
                heldWave = qz::arg<int>(a, 3);
                return true;
            });
        FightPve::Options o;
        o.record = level;
        o.npc_teams = std::move(teams);
        o.level_id = level->id();
        o.event = std::move(event);
        auto driver = FightPve::create(std::move(o));
        clock.advance(4);
        return driver;
    }
    // Sets the units' hp to 0 directly, with no damage dealt and no skill run.
    static void down(qz::fight::FightUnitModels& side) {
        for (FightUnit* u : side.members()) {
            (*u)[FightUnit::hp] = 0;
            u->save();
        }
    }
    // The wave ends with the named side down.
    void end(FightPve& driver, bool won) {
        auto& ctx = qz::fight::BattleWiring::context();
        down(won ? ctx.NpcModels : ctx.HeroModels);
        driver.pFightController->onFightEnd();
    }
    // Turns each request into its service name and arguments, so a failed comparison prints
    // readable text.
    std::vector<std::string> sent() const {
        std::vector<std::string> names;
        for (const auto& s : session.sent) names.push_back(s.service + " " + s.args.dump());
        return names;
    }
    // `dump` writes object keys in alphabetical order, so the text matches whatever order the
    // driver filled the fields in. `endType` is 1 for a win and 2 for a loss or for running out of
    // rounds.
    std::string fightNpc(int endType) const {
        return "INSTANCE.fightNpc " + Json{{"baseInstanceNpcId", 1002}, {"endType", endType}, {"star", 1}}.dump();
    }
    static platform::Vec2 centre(const platform::Node& node) {
        return node.convertToWorldSpace({node.getContentSize().width / 2, node.getContentSize().height / 2});
    }
    // Taps the middle of the named node and advances one frame for the tap to take effect. The
    // assertion leaves this helper, not the calling test.
    void press(const qz::CCBLayer& layer, const std::string& outlet) {
        auto node = layer.getNode(outlet);
        ASSERT_TRUE(node) << outlet;
        finger.tap(centre(*node));
        clock.advance(1.0 / 60);
    }
    // The reply of the outcome, with the award given.
    void answerOutcome(const Json& reply) { session.answer(reply); }

    std::shared_ptr<qz::LevelModels> level;
    std::shared_ptr<FightController> held;
    int heldWave = 0;
    std::vector<std::string> toasts;
    std::function<void(const std::string&)> previousToast;
    int unloads = 0;
    platform::ScenePtr stage;
    platform::TouchInjector finger;
};

// With n waves, each wave before the second to last needs a draw of at most 100 / (n - 1). For 3
// waves the limit is 50, so 50 brings the event in wave 1 and 51 does not. For 4 waves it is 33.3,
// so 33 passes and 34 fails twice; wave 3 then takes it whatever the draw. A single wave counts as
// certain too.
TEST(FightPveEvent, TheEventComesAtTheLatestInTheSecondToLastWave) {
    struct Case {
        int waves;
        std::vector<int> draws;  // r of each wave in turn
        int wave;                // where the event comes, 0 for none
    };
    const Case cases[] = {
        {1, {100}, 1}, {2, {100}, 1}, {3, {50}, 1}, {3, {51, 100}, 2}, {4, {33}, 1}, {4, {34, 34}, 3},
    };
    for (const Case& c : cases) {
        int at = 0;
        for (int wave = 1; wave <= c.waves && !at; ++wave) {
            // Waves without a listed draw get 100, which succeeds just where the event is certain.
            const int r = wave <= static_cast<int>(c.draws.size()) ? c.draws[wave - 1] : 100;
            if (FightPve::eventComes(wave, c.waves, r)) at = wave;
        }
        EXPECT_EQ(at, c.wave) << c.waves << " waves, first draw " << c.draws.front();
    }
    EXPECT_FALSE(FightPve::eventComes(2, 2, 1)) << "never in the last of several waves";
}

// Compares the three answers a `startFight` listener can give. In each case the fight is then
// really played, since here the test is about who starts it, not how it ends.
TEST_F(FightPveTest, AWaveStartsByItselfUnlessAStartFightListenerTakesOver) {
    struct Case {
        const char* name;
        int listener;  // 0 none, 1 declines, 2 takes over
    };
    for (const Case& c : {Case{"no listener", 0}, Case{"declined", 1}, Case{"taken over", 2}}) {
        SCOPED_TRACE(c.name);
        session.sent.clear();
        std::shared_ptr<FightController> taken;
        // `c` is captured by value, and `taken` by reference so the test can start the fight
        // itself.
        if (c.listener)
            qz::app().bind("startFight", [&, c](const qz::Args& a) {
                taken = qz::arg<std::shared_ptr<FightController>>(a, 0);
                EXPECT_EQ(qz::arg<Json>(a, 2), Json::array({3003}));
                EXPECT_EQ(qz::arg<int>(a, 3), 1) << "the wave number comes last";
                return c.listener == 2;
            });
        auto driver = start(Json::array({3003}), false);
        if (c.listener == 2) {
            EXPECT_TRUE(session.sent.empty()) << "nothing plays until the listener starts the fight";
            ASSERT_TRUE(taken);
            EXPECT_EQ(taken, driver->pFightController);
            taken->start();
        }
        // The fight plays to its end and its outcome goes out.
        for (int frame = 0; frame < 60 * 300 && session.sent.empty(); ++frame) clock.advance(1.0 / 60);
        ASSERT_EQ(session.sent.size(), 1u);
        EXPECT_EQ(session.sent.front().service, "INSTANCE.fightNpc");
        driver->release();
        qz::app().unbind("startFight");
        // Releasing the driver leaves the battle scene on the director, so it is popped here to
        // give the next case the same starting scene.
        platform::Director::shared().popScene();
        clock.advance(0.1);
    }
}

// `sent` is not cleared between the two checks, so `later` is the full list and not an addition. A
// loss with {2} and {2} therefore means that one request goes out at once and no second one
// follows.
TEST_F(FightPveTest, TheOutcomeGoesOutAsTheLevelsFightNpc) {
    struct Case {
        const char* name;
        std::function<void(FightPve&)> act;
        std::vector<int> atOnce;  // endTypes sent at once
        std::vector<int> later;   // and after 1 s more
    };
    // Declared outside the table because the last case's lambda stores the callback here, to be
    // called in the loop below.
    std::function<void()> report;
    const Case cases[] = {
        {"loss", [&](FightPve& d) { end(d, false); }, {2}, {2}},
        {"round out", [&](FightPve& d) { d.pFightController->onRoundOut(); }, {}, {2}},
        {"win, no pve_end listener", [&](FightPve& d) { end(d, true); }, {1}, {1}},
        {"win, pve_end declined",
         [&](FightPve& d) {
             // The first argument is the team just beaten. Returning false leaves the sending to
             // the driver, as if nobody had listened.
             qz::app().bind("pve_end", [](const qz::Args& a) {
                 EXPECT_EQ(qz::arg<Json>(a, 0), 3003);
                 return false;
             });
             end(d, true);
         },
         {1},
         {1}},
        {"win, pve_end taken over",
         [&](FightPve& d) {
             // Returning true stops the driver from sending. The win is reported when the listener
             // calls the function it was handed, which may be much later.
             qz::app().bind("pve_end", [&](const qz::Args& a) {
                 report = qz::arg<std::function<void()>>(a, 1);
                 return true;
             });
             end(d, true);
         },
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.sent.clear();
        auto driver = start(Json::array({3003}));
        c.act(*driver);
        std::vector<std::string> want;
        for (int t : c.atOnce) want.push_back(fightNpc(t));
        EXPECT_EQ(sent(), want);
        clock.advance(1);
        want.clear();
        for (int t : c.later) want.push_back(fightNpc(t));
        EXPECT_EQ(sent(), want);
        // Set in the taken-over case alone. It is emptied afterwards so that the callback does not
        // outlive its driver's case.
        if (report) {
            report();
            EXPECT_EQ(sent(), std::vector<std::string>{fightNpc(1)});
            report = nullptr;
        }
        driver->release();
        qz::app().unbind("startFight pve_end");
        platform::Director::shared().popScene();
        clock.advance(0.1);
    }
}

// Two teams are given, so the quit happens with a wave still to come. The driver is held by the
// test throughout, which keeps it readable after its release.
TEST_F(FightPveTest, QuitThroughThePauseDialogSendsNothingAndReleasesOnce) {
    // Declared before the driver, so it is destroyed after it, and the shared engine pointer is
    // cleared while the engine still exists.
    struct Audio {
        platform::SilentAudioEngine engine;
        Audio() { platform::AudioEngine::setShared(&engine); }
        ~Audio() { platform::AudioEngine::setShared(nullptr); }
    } audio;
    auto driver = start(Json::array({3003, 3003}));
    EXPECT_EQ(audio.engine.backgroundMusic(), qz::Music::kBattleTrack);
    auto view = driver->fightView;
    ASSERT_TRUE(view);
    // The round-out report is due in 0.5 s; quitting before it cancels it.
    driver->pFightController->onRoundOut();
    // Each press takes one frame, so the quit lands about 0.03 s after the round-out, well inside
    // its delay.
    press(*view, "pause_btn");
    auto dialog = testsupport::NodeSearch::inRunningScene<qz::FightPauseView>();
    ASSERT_TRUE(dialog);
    press(*dialog, "quit_btn");
    EXPECT_TRUE(driver->released());
    EXPECT_EQ(unloads, 1) << "the view's release and the driver's own \"quit\" make one";
    EXPECT_EQ(audio.engine.backgroundMusic(), qz::Music::kSenceTrack) << "the city's music comes back";
    EXPECT_EQ(platform::Director::shared().getRunningScenePtr(), stage);
    // A late outcome of the held controller reaches nothing.
    clock.advance(2);
    EXPECT_TRUE(session.sent.empty());
    auto& ctx = qz::fight::BattleWiring::context();
    EXPECT_TRUE(ctx.HeroModels.units().empty());
    EXPECT_TRUE(ctx.NpcModels.units().empty());
    // A late outcome shows nothing; a second release does nothing.
    level->emit("fight_result", 1, Json{{"award_info", Json::object()}});
    EXPECT_FALSE(testsupport::NodeSearch::inRunningScene<qz::FightWin>());
    driver->release();
    EXPECT_EQ(unloads, 1);
}

// Leaving the scene and releasing the driver are two steps: the old scene is back within the
// press, while the battle's models and skills stay until the delay is over.
TEST_F(FightPveTest, AWinShowsFightWinWhoseConfirmLeavesAndReleasesASecondLater) {
    std::vector<std::string> raised;
    qz::app().bind("on_pve_win",
                   [&](const qz::Args& a) { raised.push_back("on_pve_win " + qz::arg<Json>(a, 0).dump()); });
    auto driver = start(Json::array({3003}));
    end(*driver, true);
    session.answer({{"fightCount", 1}, {"award", "1002:600#1003:10#1013:4"}});
    auto win = testsupport::NodeSearch::inRunningScene<qz::FightWin>();
    ASSERT_TRUE(win);
    EXPECT_EQ(raised, std::vector<std::string>{"on_pve_win 1002"});
    clock.advance(2);
    press(*win, "confirm_btn");
    EXPECT_EQ(platform::Director::shared().getRunningScenePtr(), stage);
    EXPECT_FALSE(driver->released());
    // A second of scheduler time, which runs at the battle's speed.
    const double second = 1 / platform::Scheduler::shared().timeScale();
    clock.advance(0.9 * second);
    EXPECT_FALSE(driver->released());
    clock.advance(0.2 * second);
    EXPECT_TRUE(driver->released());
    EXPECT_EQ(unloads, 1);
    EXPECT_TRUE(qz::fight::BattleWiring::context().HeroModels.units().empty());
    EXPECT_TRUE(qz::RunningSkills::of("SkillController").empty());
}

// The fight is lost first in each case, because the button is on the lose dialog. The level needs
// 6 physical power, so 5 is refused; 3 fights used of 3 leave no attempt.
TEST_F(FightPveTest, AgainChecksAttemptsAndPhysicalPowerThenFightsTheSameSceneAnew) {
    struct Case {
        const char* name;
        Json levelFields;
        Json roleFields;
        const char* toast;  // null: fights again
    };
    const Case cases[] = {
        {"no attempts left", {{"times", 3}, {"fightCount", 3}}, Json::object(), "挑战次数不足！"},
        {"too little physical power", Json::object(), {{"physical", 5}}, "体力不足！"},
        {"again", Json::object(), Json::object(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        std::vector<std::string> raised;
        for (const char* name : {"enterDungeon", "fight_event"})
            qz::app().bind(name, [&raised, name] { raised.push_back(name); });
        // With a single wave the event is certain to come in it, so `fight_event` is expected
        // without fixing a draw.
        auto driver = start(Json::array({3003}), true, Json{{"id", 5}});
        ASSERT_EQ(raised, (std::vector<std::string>{"enterDungeon", "fight_event"}));
        const auto scene = platform::Director::shared().getRunningScenePtr();
        end(*driver, false);
        session.answer({{"fightCount", 1}});
        // Set after the reply, which carries a `fightCount` of its own, and before the press, when
        // the limits are checked.
        for (auto& [k, v] : c.levelFields.items()) level->set(k, v);
        level->save();
        // The case before may have left the role with 5, so cases without role fields go back to
        // 50.
        role(c.roleFields.empty() ? Json{{"physical", 50}} : c.roleFields);
        auto lose = testsupport::NodeSearch::inRunningScene<qz::FightLose>();
        ASSERT_TRUE(lose);
        // Drops the outcome request, so what follows is the button's doing.
        session.sent.clear();
        press(*lose, "again_btn");
        if (c.toast) {
            EXPECT_EQ(toasts, std::vector<std::string>{c.toast});
            EXPECT_EQ(platform::Director::shared().getRunningScenePtr(), stage) << "back";
            EXPECT_TRUE(session.sent.empty());
            clock.advance(1.1);
            EXPECT_TRUE(driver->released());
        } else {
            EXPECT_TRUE(toasts.empty());
            EXPECT_EQ(sent(), std::vector<std::string>{"INSTANCE.reducePhysical {\"baseInstanceNpcId\":1002}"});
            EXPECT_EQ(platform::Director::shared().getRunningScenePtr(), scene);
            EXPECT_EQ(driver->batchIndex, 1);
            // Emptied so that a new `startFight` must fill it again; the old controller would
            // otherwise pass the check.
            held.reset();
            clock.advance(4);
            EXPECT_TRUE(held) << "the wave starts again";
            EXPECT_EQ(raised, (std::vector<std::string>{"enterDungeon", "fight_event"})) << "not raised again";
            driver->release();
            platform::Director::shared().popScene();
            clock.advance(0.1);
        }
        qz::app().unbind("startFight enterDungeon fight_event");
        // The cases share one level record, so its attempts are restored for the next one.
        level->set("times", 20);
        level->set("fightCount", 0);
        level->save();
    }
}

// The bad team stands second, behind a good one, and still no battle view appears: a fault in a
// later wave stops the level before its first. The empty line-up comes last because it switches
// the cards off for the rest of the test. Both faults are reported on the console and raise no
// error.
TEST_F(FightPveTest, ALevelThatCannotLoadReleasesTheDriverAndShowsNothing) {
    struct Case {
        const char* name;
        Json teams;
        bool emptyLineUp;
    };
    for (const Case& c : {Case{"a team without a row", Json::array({3003, 987654}), false},
                          Case{"an empty line-up", Json::array({3003}), true}}) {
        SCOPED_TRACE(c.name);
        if (c.emptyLineUp)
            for (const auto& m : qz::EmbattleModels::all()) {
                m->set("status", 0);
                m->save();
            }
        console.clear();
        auto driver = start(c.teams);
        EXPECT_TRUE(driver->released());
        EXPECT_FALSE(driver->fightView);
        EXPECT_EQ(platform::Director::shared().getRunningScenePtr(), stage);
        EXPECT_TRUE(session.sent.empty());
        EXPECT_TRUE(console.contains(c.emptyLineUp ? "the line-up has no card" : "npc team 987654 places no unit"))
            << console.text();
        EXPECT_TRUE(errors.empty());
    }
}

}  // namespace
