/*
 * Plays fight reports through the replay driver on a battle view, with a stub in place of the
 * players of single attack units, so that the expected times follow from the driver and two fixed
 * delays. start() creates the driver and binds its end event, frames are pumped until the view
 * exists, and the stub fills the fixture's lists of units and times. The tests compare these lists
 * with the view's labels, energies and marks, for whole, faulty, empty and released replays. The
 * stub sits in a static hook and refers to the fixture, so it has to be cleared after each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controllers/MainController.h"
#include "lib/App.h"
#include "lib/Controller.h"
#include "lib/Display.h"
#include "lib/RunningSkills.h"
#include "platform/Scheduler.h"
#include "platform/scene/Director.h"
#include "platform/scene/Label.h"
#include "platform/scene/Scene.h"
#include "platform/skeleton/WorldClock.h"
#include "server/PushFixtures.h"
#include "views/fight/FightPvp.h"
#include "views/fight/FightReport.h"
#include "views/fight/Hero.h"
#include "views/fight/WiredFightTest.h"
#include "views/fight/screen/FightView.h"

namespace {

using qz::FightPvp;
using qz::FightView;
using qz::Json;

// A report player that shows nothing: it sets the unit's marks, hands the turn on after 0.5 s and
// ends after 1 s, and notes when each happened.
class ReplayTest : public qz::fight::test::WiredFightTest {
protected:
    ReplayTest() {
        // The hook is static and captures this fixture, hence the reset in the destructor.
        FightPvp::playUnit() = [this](FightView& view, const Json& unit, std::function<void()> next,
                                      std::function<void()> end) {
            played.push_back(unit);
            startedAt.push_back(now());
            // A unit without buffEffects yields an empty list and sets no marks.
            for (const Json& buff : unit.value("buffEffects", Json::array())) {
                auto* hero =
                    dynamic_cast<qz::fight::Hero*>(view.getUnitNodeById(qz::FightReport::fid(buff["fighterId"])).get());
                // The cast gives null when the view has no such fighter or its node is no Hero;
                // the mark is then passed over.
                if (hero)
                    hero->setEffect(buff["effectId"].get<std::string>(), buff["baseEffectId"].get<long>(),
                                    platform::Node::create());
            }
            // Handing on at 0.5 s and ending at 1 s makes neighbouring units overlap: units
            // started at 0, 0.5 and 1 end at 1, 1.5 and 2. An end that comes while another unit
            // still plays must not finish the replay.
            view.performWithDelay(next, 0.5);
            view.performWithDelay(
                [this, end] {
                    endedAt.push_back(now());
                    end();
                },
                1.0);
        };
        qz::app().bind("pvp_end", [this] { ++pvpEnds; });
    }
    // The driver is released while the stub is still in place. The hooks and the world clock are
    // shared by the whole process, so a stub or a stopped clock left behind would reach the next
    // test.
    ~ReplayTest() override {
        if (driver) driver->release();
        FightPvp::playUnit() = {};
        qz::MainController::hooks().newFightPvp = nullptr;
        platform::WorldClock::shared().play();
    }

    static Json report() { return gameserver::PushFixtures::replay(1001, 5); }
    // play_end is bound after create() has returned, so an end raised inside create() would go
    // unheard. Tests that start several replays release each driver before the next one replaces
    // it.
    void start(const Json& fightData) {
        driver = FightPvp::create(fightData);
        driver->bind("play_end", [this] { playEnds.push_back(now()); });
    }
    // On the scheduler's time, which the battle view's speed scales.
    static double now() { return platform::Scheduler::shared().elapsed(); }
    // The length is in scheduler time while each frame advances the clock by 1/60 s: at a time
    // scale of 2, run(1) takes about 30 frames. A time scale of 0 would never reach the goal.
    void run(double seconds) {
        const double until = now() + seconds;
        while (now() < until) clock.advance(1.0 / 60, 1.0 / 60);
    }
    // The fight's textures load on frames of their own before the scene shows.
    void untilView() {
        // Gives up after 600 frames, 10 s of clock time, so callers check fightView before they
        // use view().
        for (int frame = 0; frame < 600 && !driver->fightView; ++frame) clock.advance(1.0 / 60, 1.0 / 60);
    }
    // Needs a driver whose fightView is set; there is no null check.
    FightView& view() { return *driver->fightView; }
    std::string round() { return view().getNode<platform::Label>("round_txt")->getString(); }
    // Null when the fighter is not on the view or its node is no Hero.
    qz::fight::Hero* hero(const std::string& fid) {
        return dynamic_cast<qz::fight::Hero*>(view().getUnitNodeById(fid).get());
    }
    // The attackers in the order in which their units were started, which is also the order of
    // startedAt.
    std::vector<std::string> actors() const {
        std::vector<std::string> ids;
        for (const Json& u : played) ids.push_back(qz::FightReport::fid(u["attackerId"]));
        return ids;
    }

    std::shared_ptr<FightPvp> driver;
    std::vector<Json> played;
    std::vector<double> startedAt, endedAt, playEnds;
    int pvpEnds = 0;
};

TEST_F(ReplayTest, TheReportPlaysInItsOwnSceneBoutByBoutAndEndsOnce) {
    start(report());
    untilView();
    ASSERT_TRUE(driver->fightView) << console.text();
    EXPECT_EQ(platform::Director::shared().getRunningScene()->getTag(), FightView::FIGHT_SCENE_TAG);
    EXPECT_EQ(driver->staticData["is_pvp"], true);
    EXPECT_EQ(driver->staticData["unit_ids"], Json::array({180101, 180102, 2001, 2002}));
    EXPECT_EQ(driver->staticData["fairy_ids"], Json::array({4001, 4002}));
    EXPECT_FALSE(view().getNode("pause_btn")->isVisible());

    // Placement by camp: 2 on the left, 1 on the right, at the report's index.
    EXPECT_EQ(view().isLeftByUId("11"), true);
    EXPECT_EQ(view().isLeftByUId("21"), false);
    EXPECT_EQ(view().getUnitNodeById("22")->getPosition(), view().getNode("npc_pos_3")->getPosition());
    EXPECT_EQ(view().getUnitNodeById("12")->getPosition(), view().getNode("hero_pos_2")->getPosition());
    EXPECT_EQ(driver->attack_animal_id, "19");
    // isClear 0 is locked; the place without a skill id is left empty.
    ASSERT_EQ(view().fairy_skills.size(), 1u);
    EXPECT_EQ(view().fairy_skills[0].id, 110);
    EXPECT_FALSE(view().getNode("skill_lock1")->isVisible());
    EXPECT_TRUE(view().getNode("skill_lock2")->isVisible());
    EXPECT_FALSE(view().getNode("skill_txt3")->isVisible());
    EXPECT_EQ(hero("11")->hp(), 1000);
    EXPECT_EQ(hero("19")->energy(), 60);
    EXPECT_EQ(round(), "0/30");

    // After the start overlay the skip button shows and the bonuses of 3 and 5 hold the first bout
    // for 5 s.
    while (!view().getNode("pass_btn")->isVisible() && now() < 5) run(1.0 / 60);
    const double bonusesAt = now();
    // 4.9 s and then 0.15 s more bracket the 5 s hold: nothing may have started at 4.9, one unit
    // must have at 5.05.
    run(4.9);
    EXPECT_TRUE(played.empty());
    run(0.15);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_NEAR(startedAt[0] - bonusesAt, 5, 0.05);
    EXPECT_EQ(round(), "1/30");

    // Counted from the first unit's start this stops near 1.15 s. The stub has handed on at 0.5
    // and 1, so three units have started, and the fourth is due at 1.5.
    run(1.1);
    EXPECT_EQ(actors(), (std::vector<std::string>{"11", "21", "19"}));
    EXPECT_EQ(round(), "1/30");
    // The left pet: +10 for its side's actor, nothing for the other side's, its skill's anger (-50)
    // when it acts itself; the right pet keeps its energy.
    EXPECT_EQ(hero("19")->energy(), 60 + 10 - 50);
    EXPECT_EQ(hero("29")->energy(), 60);
    EXPECT_EQ(hero("21")->effectCount(), 1u);

    // Bout 2 is empty: the label moves on to bout 3, and bout 1's mark is gone.
    run(0.55);
    EXPECT_EQ(round(), "3/30");
    EXPECT_EQ(hero("21")->effectCount(), 0u);
    EXPECT_EQ(actors(), (std::vector<std::string>{"11", "21", "19", "12"}));
    run(0.6);
    EXPECT_EQ(actors(), (std::vector<std::string>{"11", "21", "19", "12", "22"}));
    // The fourth actor, 12, is on the left pet's side and adds 10 to the 20 left before, which
    // makes 30; 22 is on the other side and adds nothing.
    EXPECT_EQ(hero("19")->energy(), 60 + 10 - 50 + 10);

    // One end, 1.5 s after the last player's end, though earlier players ended while it played.
    run(5);
    // The five units start 0.5 s apart, at 0 to 2 s, and end at 1 to 3 s, so the single play_end
    // is due near 4.5 s.
    ASSERT_EQ(endedAt.size(), 5u);
    ASSERT_EQ(playEnds.size(), 1u);
    EXPECT_NEAR(playEnds[0] - endedAt.back(), FightPvp::kEndDelay, 0.05);
    // A replay in a scene of its own reports through play_end on the driver; the app's pvp_end
    // belongs to the replay laid over a fight.
    EXPECT_EQ(pvpEnds, 0);
}

TEST_F(ReplayTest, OverARunningFightItPlaysWithoutMapAndEndsWithPvpEnd) {
    // Both ways out, playing to the end and skipping, must take the view away and raise pvp_end
    // once.
    for (const bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "skipped" : "played out");
        auto fight = qz::FightView::createScene();
        qz::display::pushScene(fight.first);
        run(0.1);
        // Counted before the replay starts, so that one more child proves the replay was added to
        // this scene.
        const std::size_t before = fight.first->getChildrenCount();
        played.clear();
        playEnds.clear();
        pvpEnds = 0;

        start(report());
        untilView();
        ASSERT_TRUE(driver->fightView);
        EXPECT_TRUE(driver->in_pve);
        EXPECT_EQ(driver->staticData["no_map"], true);
        EXPECT_EQ(platform::Director::shared().getRunningScene(), fight.first.get());
        EXPECT_EQ(fight.first->getChildrenCount(), before + 1);
        EXPECT_FALSE(view().getNode("map_layer1")->isVisible());
        EXPECT_EQ(view().getUnitById("11"), nullptr);  // it begins 0.3 s later
        run(FightPvp::kOverlayDelay);
        EXPECT_NE(view().getUnitById("11"), nullptr);

        // This copy keeps the view alive after it leaves the scene, so its parent can still be
        // read below.
        const auto overlay = driver->fightView;
        if (skip) {
            run(1);
            overlay->onPass();
            EXPECT_TRUE(platform::WorldClock::shared().isPlaying());
        } else {
            // Long enough for the 5 s hold of the bonuses, the 3 s of units and the end delay.
            run(15);
        }
        EXPECT_EQ(overlay->getParent(), nullptr);
        EXPECT_EQ(pvpEnds, 1);
        EXPECT_TRUE(playEnds.empty());
        // Ten more seconds would bring out a second pvp_end from a callback still waiting.
        run(10);
        EXPECT_EQ(pvpEnds, 1);
        driver->release();
        qz::display::popScene();
        run(0.1);
    }
}

TEST_F(ReplayTest, AReportThatFailsTheCheckIsNotPlayedAndEndsAtOnce) {
    // The report comes in by value, so a change stays within its own case.
    const auto fighters = [](Json r, const std::function<void(Json&)>& change) {
        change(r["fighters"]);
        return r;
    };
    // Changes the first attack unit of the first bout, again on a copy.
    const auto firstUnit = [](Json r, const std::function<void(Json&)>& change) {
        change(r["boutUnits"][0]["attackUnits"][0]);
        return r;
    };
    struct Case {
        const char* name;
        Json report;
        // A part of the message is enough; the console text is searched for it.
        const char* logged;
    };
    const Case cases[] = {
        {"no fighters",
         [] {
             Json r = report();
             r.erase("fighters");
             return r;
         }(),
         "the report has no fighters"},
        {"bouts no list",
         [] {
             Json r = report();
             r["boutUnits"] = 3;
             return r;
         }(),
         "boutUnits is no list"},
        {"twice the same fid", fighters(report(), [](Json& f) { f[1]["fid"] = 11; }), "fid 11 is not unique"},
        {"camp 3", fighters(report(), [](Json& f) { f[0]["camp"] = 3; }), "camp is neither 1 nor 2"},
        {"index 7", fighters(report(), [](Json& f) { f[0]["index"] = 7; }), "index is not 1 to 6"},
        {"hp no number", fighters(report(), [](Json& f) { f[3]["startHp"] = "lots"; }), "startHp is no number"},
        {"no row", fighters(report(), [](Json& f) { f[3]["baseMercenaryId"] = 77; }), "no mercenary or npc row"},
        {"no attacker", firstUnit(report(), [](Json& u) { u.erase("attackerId"); }), "has no attackerId"},
        {"hit no number", firstUnit(report(), [](Json& u) { u["attackEffects"][0]["effectValue"] = "x"; }),
         "effectValue is no number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        playEnds.clear();
        console.clear();
        // A refused report must leave this scene running, which is compared after the end has
        // come.
        const platform::Scene* before = platform::Director::shared().getRunningScene();
        start(c.report);
        EXPECT_TRUE(playEnds.empty());  // not before the caller has bound it
        run(0.1);
        EXPECT_EQ(playEnds.size(), 1u);
        EXPECT_TRUE(console.contains(c.logged)) << console.text();
        EXPECT_FALSE(driver->fightView);
        EXPECT_EQ(platform::Director::shared().getRunningScene(), before);
        driver->release();
    }
}

TEST_F(ReplayTest, UnitsAndEntriesNamingUnplacedFightersOrUnknownSkillsAreSkipped) {
    Json r = report();
    Json& units = r["boutUnits"][0]["attackUnits"];
    units.push_back({{"attackerId", 99}, {"baseSkillId", 101}});
    // Actor 12 is placed, so this unit is dropped for its skill alone, and the one above for its
    // attacker alone.
    units.push_back({{"attackerId", 12}, {"baseSkillId", 999999}});
    // The first unit is looked up after the pushes, since growing the list may move its elements.
    units[0]["attackEffects"].push_back({{"fighterId", 98}, {"type", 4}, {"effectValue", -5}});
    start(r);
    run(30);
    EXPECT_EQ(actors(), (std::vector<std::string>{"11", "21", "19", "12", "22"}));
    // The entry for 98 was taken out before the unit reached the player; the unit itself still
    // plays.
    EXPECT_EQ(played[0]["attackEffects"].size(), 1u);
    EXPECT_TRUE(console.contains("attack unit of 99, who was not placed, skipped"));
    EXPECT_TRUE(console.contains("unknown skill 999999, skipped"));
    EXPECT_EQ(playEnds.size(), 1u);
}

TEST_F(ReplayTest, AReleasedReplayEndsNothingAndEmptiesThePlayers) {
    start(report());
    run(7);
    ASSERT_FALSE(played.empty());
    auto player = std::make_shared<qz::Controller>();
    // The stub registers no players, so one is put into the list by hand to show that release()
    // reaches it.
    qz::RunningSkills::of(FightPvp::kPlayerClass)["pvp_skill_1"] = player;
    // Stopped on purpose: release() has to set the world clock going again.
    platform::WorldClock::shared().stop();
    driver->release();
    EXPECT_TRUE(player->released());
    EXPECT_TRUE(qz::RunningSkills::of(FightPvp::kPlayerClass).empty());
    EXPECT_TRUE(platform::WorldClock::shared().isPlaying());
    const std::size_t shown = played.size();
    // The stub's next call may still be waiting, and 30 s is longer than the whole replay, so a
    // surviving callback would add a unit or an end.
    run(30);
    EXPECT_EQ(played.size(), shown);
    EXPECT_TRUE(playEnds.empty());
}

TEST_F(ReplayTest, AReportWithoutBoutsEndsAfterItsStart) {
    Json r = report();
    // One bout with an empty unit list. The label still moves to 1/30, and the end comes without a
    // player having run.
    r["boutUnits"] = Json::array({{{"attackUnits", Json::array()}}});
    start(r);
    run(20);
    EXPECT_TRUE(played.empty());
    EXPECT_EQ(playEnds.size(), 1u);
    EXPECT_EQ(round(), "1/30");
}

}  // namespace
