/*
 * Drives the fight screen through its layout, injected taps and a stepped clock, and reads back
 * nodes, labels, time scale and events. The fixture puts a view with placeholder fighters on the
 * running scene; tests add units, press outlets by their world position and let a frame pass
 * before they look. Speed step, auto flag, time scale and world clock are shared by the whole
 * process, so the fixture resets them around the tests. The last test puts a real FightController
 * behind the view and plays a complete fight through pause, skip and quit.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lib/App.h"
#include "lib/Controller.h"
#include "lib/NodeExt.h"
#include "lib/RunningSkills.h"
#include "models/FairyModels.h"
#include "models/GuardModels.h"
#include "models/RoleModels.h"
#include "platform/FileUtils.h"
#include "platform/Scheduler.h"
#include "platform/scene/Director.h"
#include "platform/scene/Label.h"
#include "platform/skeleton/WorldClock.h"
#include "platform/touch/TouchInjector.h"
#include "scenes/Wiring.h"
#include "support/ModelsTest.h"
#include "support/NodeSearch.h"
#include "views/BaseView.h"
#include "views/Tipsbox.h"
#include "views/ZOrderConfig.h"
#include "views/common/ColorUtil.h"
#include "views/fight/BattleWiring.h"
#include "views/fight/CombatantPet.h"
#include "views/fight/FightController.h"
#include "views/fight/SkillController.h"
#include "views/fight/WiredFightTest.h"
#include "views/fight/screen/FightPauseView.h"
#include "views/fight/screen/FightView.h"
#include "views/fight/screen/PlaceholderFighter.h"

namespace {

using platform::Vec2;
using qz::FightView;
using qz::Json;
using qz::fight::FightController;
using qz::fight::FightUnit;

class FightViewTest : public qz::fight::test::WiredFightTest {
protected:
    FightViewTest() {
        FightView::speedStep() = 1;
        FightController::is_auto() = false;
        stage = platform::Director::shared().getRunningScenePtr();
    }
    // Runs before the base fixture is torn down and also after a failed assertion, so a test that
    // stops while paused or sped up does not freeze or speed up the next one.
    ~FightViewTest() override {
        FightController::is_auto() = false;
        FightView::speedStep() = 1;
        platform::Scheduler::shared().setTimeScale(1);
        platform::WorldClock::shared().play();
    }
    static void setLevel(int level) {
        auto role = qz::RoleModels::curRole();
        role->set("level", level);
        role->save();
    }
    std::shared_ptr<FightView> view() {
        // Plain fighters: these tests look at the view, not at the figures.
        auto v = qz::CCBLayer::create<FightView>(Json::object(), qz::PlaceholderFighter::factory());
        stage->addChild(v);
        return v;
    }
    // Sets just the fields these tests use. The scale goes into the row, where the view finds it
    // for the fighter's node: 0.8 there becomes a node scale of 0.8.
    static FightUnit unit(const std::string& id, double scale = 1, bool pet = false, bool boss = false) {
        FightUnit u;
        u.id = id;
        u[FightUnit::hp] = 100;
        u[FightUnit::is_boss] = boss ? 1 : 0;
        u.isFairy = pet;
        u.row = std::make_shared<const Json>(Json{{"scale", scale}});
        return u;
    }
    static double timeScale() { return platform::Scheduler::shared().timeScale(); }
    std::vector<std::string> toasts() const {
        std::vector<std::string> texts;
        for (const auto& child : stage->getChildren()) {
            if (auto t = std::dynamic_pointer_cast<qz::Tipsbox>(child))
                texts.push_back(t->getNode<platform::Label>("txt")->getString());
        }
        return texts;
    }
    static std::string text(const FightView& v, const std::string& outlet) {
        return v.getNode<platform::Label>(outlet)->getString();
    }
    // Takes the middle of the node's content box in its own space, so anchor, scale and parent
    // offsets are all handled by the conversion.
    static Vec2 centre(const platform::Node& node) {
        return node.convertToWorldSpace({node.getContentSize().width / 2, node.getContentSize().height / 2});
    }
    // The tap goes to the outlet's place on screen, so whichever node takes touches there gets it.
    // A failed ASSERT here leaves only this helper, and the calling test goes on.
    void press(const qz::CCBLayer& layer, const std::string& outlet) {
        auto node = layer.getNode(outlet);
        ASSERT_TRUE(node) << outlet;
        finger.tap(centre(*node));
        frame();
    }
    platform::TouchInjector finger;
    platform::ScenePtr stage;  // the running scene (the application's start replaced the fixture's)
};

TEST_F(FightViewTest, FightersTakeTheirSlotsLanesAndMirroringAndAreFoundById) {
    auto v = view();
    for (int s = 1; s <= 6; ++s) {
        v->addLeftUnit(s, unit("h" + std::to_string(s), 0.8));
        v->addRightUnit(s, unit("n" + std::to_string(s), 0.8));
    }
    v->setLeftFairy(unit("lp", 1, true));
    v->setRightFairy(unit("rp", 1, true));
    // Draw order for slots 1 to 6; slots 2 and 5 share lane 5. All lie below the pets at 10, the
    // left team's centre at 40 and the toolbar at 100.
    const int lanes[] = {1, 5, 3, 7, 5, 9};
    for (int s = 1; s <= 6; ++s) {
        auto hero = v->getUnitNodeById("h" + std::to_string(s));
        auto npc = v->getUnitNodeById("n" + std::to_string(s));
        EXPECT_EQ(hero->getLocalZOrder(), lanes[s - 1]) << s;
        EXPECT_EQ(npc->getLocalZOrder(), lanes[s - 1]) << s;
        EXPECT_EQ(hero->getPosition(), v->getNode("hero_pos_" + std::to_string(s))->getPosition());
        EXPECT_EQ(npc->getPosition(), v->getNode("npc_pos_" + std::to_string(s))->getPosition());
        EXPECT_EQ(hero->getAnchorPoint(), Vec2(0.5, 0));
        EXPECT_DOUBLE_EQ(hero->getScaleX(), 0.8);
        // A right-side fighter is mirrored by a negative x scale alone, so 0.8 in the row gives
        // -0.8 by 0.8.
        EXPECT_DOUBLE_EQ(npc->getScaleX(), -0.8);
        EXPECT_DOUBLE_EQ(npc->getScaleY(), 0.8);
        EXPECT_FALSE(v->getNode("npc_pos_" + std::to_string(s))->isVisible());
    }
    for (const std::string id : {"lp", "rp"}) {
        auto pet = std::dynamic_pointer_cast<qz::PlaceholderFighter>(v->getUnitNodeById(id));
        ASSERT_TRUE(pet);
        EXPECT_EQ(pet->getLocalZOrder(), 10);
        EXPECT_FALSE(pet->bar().isVisible());
        // The cast turns the node pointer into its FighterNode part, since getUnitById and
        // getUnitNodeById give the same fighter through different types.
        EXPECT_EQ(v->getUnitById(id), static_cast<qz::fight::FighterNode*>(pet.get()));
    }
    EXPECT_EQ(v->isLeftByUId("lp"), true);
    EXPECT_EQ(v->isLeftByUId("n3"), false);
    EXPECT_EQ(v->getTeamCenterPosByUId("h1"), v->getNode("left_center")->getPosition());
    // An id no fighter carries: nothing, and the right team's centre.
    EXPECT_EQ(v->getUnitById("nobody"), nullptr);
    EXPECT_FALSE(v->isLeftByUId("nobody").has_value());
    EXPECT_EQ(v->getTeamCenterPosByUId("nobody"), v->getNode("right_center")->getPosition());
    EXPECT_EQ(v->getNode("left_center")->getLocalZOrder(), 40);
    EXPECT_EQ(v->getNode("toolbar")->getLocalZOrder(), 100);

    v->removeAllUnits();
    EXPECT_TRUE(v->leftArmy.empty());
    EXPECT_TRUE(v->rightArmy.empty());
    EXPECT_EQ(v->getUnitById("h1"), nullptr);
}

// Step 2 opens at level 5 and step 3 at level 12. A tap that would reach a closed step shows its
// message and goes back to x1: at level 8 the scales run 1.2, 1.5, then 1.2 with the x3 message.
// At level 12 the third tap wraps around without one.
TEST_F(FightViewTest, SpeedButtonCyclesByRoleLevel) {
    const char* x2 = "Lv.5 开放二倍加速.";
    const char* x3 = "Lv.12 开放三倍加速.";
    struct Case {
        int level;
        std::vector<double> scales;  // at start, then after each tap
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {4, {1.2, 1.2}, {x2}},
        {8, {1.2, 1.5, 1.2}, {x3}},
        {12, {1.2, 1.5, 1.7, 1.2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        setLevel(c.level);
        FightView::speedStep() = 1;
        auto v = view();
        frame();
        EXPECT_DOUBLE_EQ(timeScale(), c.scales[0]);
        for (std::size_t i = 1; i < c.scales.size(); ++i) {
            const std::string shown = FightView::speedStep() == 1   ? "x1_btn"
                                      : FightView::speedStep() == 2 ? "x2_btn"
                                                                    : "x3_btn";
            press(*v, shown);
            EXPECT_DOUBLE_EQ(timeScale(), c.scales[i]) << "tap " << i;
            int visible = 0;
            for (const char* b : {"x1_btn", "x2_btn", "x3_btn"}) visible += v->getNode(b)->isVisible();
            EXPECT_EQ(visible, 1);
        }
        EXPECT_EQ(toasts(), c.messages);
        for (const auto& child : stage->getChildren()) {
            if (std::dynamic_pointer_cast<qz::Tipsbox>(child)) child->removeFromParent();
        }
        v->removeFromParent();
    }
}

TEST_F(FightViewTest, RememberedStepShadeAndLockedSpeed) {
    setLevel(12);
    auto first = view();
    first->onChangeSpeed();
    first->onChangeSpeed();
    EXPECT_EQ(FightView::speedStep(), 3);
    // Resets the scale from outside, so the 1.7 below can only come from the new view applying the
    // remembered step 3.
    platform::Scheduler::shared().setTimeScale(1);  // the main city in between
    auto next = view();
    EXPECT_DOUBLE_EQ(timeScale(), 1.7);
    EXPECT_TRUE(next->getNode("x3_btn")->isVisible());
    EXPECT_FALSE(next->getNode("x1_btn")->isVisible());

    // The shade at each step, held while any pet skill plays.
    const double shaded[] = {0.84, 1.05, 1.19};
    // The shade slows time to 0.7 of the step's scale: 1.2 gives 0.84, 1.5 gives 1.05 and 1.7
    // gives 1.19.
    for (int step = 1; step <= 3; ++step) {
        FightView::speedStep() = step;
        auto v = view();
        v->setLeftFairy(unit("pet", 1, true));
        v->playAnimalShade("pet");
        ASSERT_TRUE(v->shade);
        EXPECT_EQ(v->shade->getParent(), v->getUnitNodeById("pet")->getParent());
        // Order 0 puts the shade beneath the fighters' lanes, which start at 1, under the same
        // parent.
        EXPECT_EQ(v->shade->getLocalZOrder(), 0);
        EXPECT_NEAR(timeScale(), shaded[step - 1], 1e-9);
        // A second play while the first is on raises the count to 2. The first revert brings it to
        // 1 and keeps both shade and slowed time; the second reaches 0, removes the shade and
        // restores the step's scale.
        v->playAnimalShade("pet");
        v->revertAnimalShade();
        EXPECT_EQ(v->is_animal_skilling, 1);
        EXPECT_TRUE(v->shade);
        EXPECT_NEAR(timeScale(), shaded[step - 1], 1e-9);
        v->revertAnimalShade();
        EXPECT_EQ(v->is_animal_skilling, 0);
        EXPECT_FALSE(v->shade);
        EXPECT_DOUBLE_EQ(timeScale(), FightView::stepScale(step));
    }

    // A remembered step the role may not use falls back to x1 after its message.
    struct Fallback {
        int level;
        int step;
        std::string message;
    };
    // Level 8 may use x2, yet a remembered x3 drops to x1 and not to x2.
    for (const Fallback& f : {Fallback{8, 3, "Lv.12 开放三倍加速."}, Fallback{4, 2, "Lv.5 开放二倍加速."}}) {
        setLevel(f.level);
        FightView::speedStep() = f.step;
        auto v = view();
        EXPECT_EQ(FightView::speedStep(), 1);
        EXPECT_DOUBLE_EQ(timeScale(), 1.2);
        EXPECT_TRUE(v->getNode("x1_btn")->isVisible());
        ASSERT_FALSE(toasts().empty());
        EXPECT_EQ(toasts().back(), f.message);
    }

    setLevel(12);
    FightView::speedStep() = 2;
    auto locked = view();
    // Once locked, the view keeps the scale it opened with, 1.5 for step 2, hides all three
    // buttons and ignores even a direct call to onChangeSpeed.
    locked->lockSpeed();
    locked->onChangeSpeed();
    EXPECT_EQ(FightView::speedStep(), 2);
    EXPECT_DOUBLE_EQ(timeScale(), 1.5);
    for (const char* b : {"x1_btn", "x2_btn", "x3_btn"}) EXPECT_FALSE(locked->getNode(b)->isVisible()) << b;
}

TEST_F(FightViewTest, EnergyBarLightsIconsOnceAndTheBarTakesTapsAndHolds) {
    auto v = view();
    v->setLeftFairy(unit("pet", 1, true));
    // Costs 40, 50 and (locked) 30.
    v->loadLeftFairySkills(Json::array({{{"id", 109}, {"lock", false}, {"unlockLv", 1}},
                                        {{"id", 110}, {"lock", false}},
                                        {{"id", 114}, {"lock", true}, {"unlockLv", "30"}}}));
    // The locked skill gets its cost and level label but no entry in fairy_skills, so that list
    // holds only 109 and 110. Its unlockLv arrives as the string "30" and still ends up in the
    // label.
    ASSERT_EQ(v->fairy_skills.size(), 2u);
    EXPECT_EQ(v->fairy_skills[0].energy, 40);
    EXPECT_EQ(text(*v, "skill_txt1"), "40");
    EXPECT_EQ(text(*v, "skill_txt3"), "30");
    EXPECT_EQ(text(*v, "skill_lock3"), "Lv.30\n开 启");
    EXPECT_TRUE(v->getNode("skill_lock3")->isVisible());
    EXPECT_FALSE(v->getNode("skill_lock1")->isVisible());
    EXPECT_EQ(text(*v, "skill_lock2"), "未开启");  // no opening level: the layout's text

    auto bar = v->getNode("energy_bar");
    const double full = bar->getContentSize().width;
    // The bar stops at full width while the label keeps the real 120. At 4 the bar is hidden,
    // though its width is still set to 4 of 100, or full * 0.04.
    v->onFairyEnergyChange(120);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_DOUBLE_EQ(bar->getContentSize().width, full);
    EXPECT_EQ(text(*v, "energy_rate_txt"), "120");
    v->onFairyEnergyChange(4);
    clock.advance(1);  // the one-shot effects of the 120 are gone
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(text(*v, "energy_rate_txt"), "4");
    EXPECT_DOUBLE_EQ(bar->getContentSize().width, full * 0.04);

    auto holder1 = v->getNode("skill_icon1");
    auto count = [](const platform::Node& holder, const std::string& name) {
        int n = 0;
        for (const auto& c : holder.getChildren()) n += c->getName() == name;
        return n;
    };
    // 45 covers the first skill's 40 but not the second's 50, so one icon lights and plays its two
    // effects while the other stays grey.
    v->onFairyEnergyChange(45);
    EXPECT_FALSE(qz::ColorUtil::isGray(*v->fairy_skills[0].icon));
    EXPECT_TRUE(qz::ColorUtil::isGray(*v->fairy_skills[1].icon));
    EXPECT_EQ(count(*holder1, "ANIMAL_ANGRY_VFX"), 1);
    EXPECT_EQ(count(*holder1, "ANIMAL_SKILL_VFX"), 1);
    v->onFairyEnergyChange(48);  // lit already: nothing replays
    EXPECT_EQ(count(*holder1, "ANIMAL_ANGRY_VFX"), 1);
    EXPECT_EQ(count(*holder1, "ANIMAL_SKILL_VFX"), 1);
    v->onFairyEnergyChange(10);
    EXPECT_TRUE(qz::ColorUtil::isGray(*v->fairy_skills[0].icon));
    EXPECT_EQ(count(*holder1, "ANIMAL_SKILL_VFX"), 0);
    // While paused only the bar moves.
    v->pauseMap();
    // 100 would cover both costs, but the icon keeps the grey it got at 10.
    v->onFairyEnergyChange(100);
    EXPECT_TRUE(qz::ColorUtil::isGray(*v->fairy_skills[0].icon));
    EXPECT_EQ(text(*v, "energy_rate_txt"), "100");
    v->resumeMap();

    // A cast is reported twice: the callback gets the skill id and the do_fairy_skill event fires
    // as well. The final counts agree: two ids, two events.
    std::vector<long> cast;
    v->onDoFairySkill([&](long id) { cast.push_back(id); });
    int fired = 0;
    v->bind("do_fairy_skill", [&] { ++fired; });
    v->getNode("toolbar")->setVisible(true);
    press(*v, "skill_icon2");  // greyed but unlocked still fires
    press(*v, "skill_icon3");  // locked: inert
    EXPECT_EQ(cast, std::vector<long>{110});
    v->playAnimalShade("pet");
    // While a pet skill plays, a tap on an icon casts nothing, so the list still holds 110 alone.
    press(*v, "skill_icon1");
    EXPECT_EQ(cast, std::vector<long>{110});
    v->revertAnimalShade();

    // The tooltip after 0.35 s of holding (scheduler time: x1 runs at 1.2); lifting hides it and
    // counts as a tap.
    finger.down(centre(*holder1));
    // 0.3 / 1.2 is 0.25 s of clock time and 0.3 s for the scheduler, just short of 0.35; the next
    // advance brings it to 0.4.
    clock.advance(0.3 / 1.2);
    EXPECT_FALSE(v->getNode("skill_info_layer")->isVisible());
    clock.advance(0.1 / 1.2);
    EXPECT_TRUE(v->getNode("skill_info_layer")->isVisible());
    EXPECT_EQ(text(*v, "skill_cost_txt"), "消耗40怒气值");
    EXPECT_EQ(text(*v, "skill_name_txt"), "灵宠咆哮");
    finger.up();
    frame();
    EXPECT_FALSE(v->getNode("skill_info_layer")->isVisible());
    EXPECT_EQ(cast, (std::vector<long>{110, 109}));
    EXPECT_EQ(fired, 2);
}

TEST_F(FightViewTest, PauseMapHoldsOnlyTheMapAndItsDelaysAndAutoCanBeDisabledOrLocked) {
    auto v = view();
    v->addLeftUnit(1, unit("h1"));
    auto hero = std::dynamic_pointer_cast<qz::PlaceholderFighter>(v->getUnitNodeById("h1"));
    int viewDelays = 0, fighterDelays = 0;
    v->pauseMap();
    EXPECT_TRUE(v->_pause);
    EXPECT_EQ(hero->animation(), "Stand");
    // The view's own delay waits while the map is paused, but a delay set on a fighter's node
    // still runs. After the resume the 0.2 s advance is enough for the held 0.1 s.
    v->performWithDelay([&] { ++viewDelays; }, 0.1);
    qz::NodeExt(hero).performWithDelay([&] { ++fighterDelays; }, 0.1);
    clock.advance(1);
    EXPECT_EQ(viewDelays, 0);
    EXPECT_EQ(fighterDelays, 1);
    v->resumeMap();
    EXPECT_FALSE(v->_pause);
    EXPECT_EQ(hero->animation(), "Move");
    clock.advance(0.2);
    EXPECT_EQ(viewDelays, 1);

    std::vector<bool> changes;
    v->bind("auto_change", [&](const qz::Args& a) { changes.push_back(std::any_cast<bool>(a.at(0))); });
    press(*v, "auto_sp_a");
    EXPECT_TRUE(FightController::is_auto());
    EXPECT_TRUE(v->getNode("auto_sp_b")->isVisible());
    // Turns auto off and leaves the button dead, without sending auto_change: the list below still
    // holds just the first press.
    v->unableAuto();
    EXPECT_FALSE(FightController::is_auto());
    press(*v, "auto_sp_a");
    EXPECT_EQ(changes, std::vector<bool>{true});
    // Cleared for the next fight too.
    auto next = view();
    EXPECT_FALSE(next->getNode("auto_sp_b")->isVisible());

    // Locking shows auto_sp_b, the node seen while auto is on, but greyed and with the flag left
    // off; a tap changes nothing.
    next->lockAutoBtn();
    EXPECT_TRUE(next->getNode("auto_sp_b")->isVisible());
    EXPECT_TRUE(qz::ColorUtil::isGray(*next->getNode("auto_sp_b")));
    press(*next, "auto_sp_a");
    EXPECT_FALSE(FightController::is_auto());
}

TEST_F(FightViewTest, CreateLaysASwallowingViewOverTheRunningSceneAndPreloadWithoutItsHookIsDone) {
    // Counts taps that reach the floor, a 960 by 640 node beneath the view. The tap at (480, 320)
    // hits its middle, so 0 means that the view swallowed it.
    int under = 0;
    auto floor = qz::BaseView::create();
    floor->setContentSize(960, 640);
    qz::NodeExt(floor).makeTap([&] { ++under; });
    stage->addChild(floor, 1);
    auto v = FightView::createView(Json{{"scene_id", 3}});
    EXPECT_EQ(v->getParent(), stage.get());
    EXPECT_EQ(v->getLocalZOrder(), qz::ZOrderConfig::Create);
    EXPECT_EQ(v->fields()["scene_id"], 3);
    EXPECT_EQ(v->fields()["rotation_time"], 10);
    finger.tap({480, 320});
    frame();
    EXPECT_EQ(under, 0);

    auto [battle, inside] = FightView::createScene();
    EXPECT_EQ(battle->getTag(), FightView::FIGHT_SCENE_TAG);
    EXPECT_EQ(inside->getParent(), battle.get());

    // The wiring fills the hook; while it is empty the preload is done at once.
    const FightView::PreloadHook wired = FightView::preloadHook();
    // The hook is static, so it is put back at the end; the checks in between are EXPECTs, which
    // let the test go on to that line.
    FightView::preloadHook() = {};
    int done = 0;
    FightView::preload(Json::object(), [&] { ++done; });
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(console.contains("FightPreLoad is not available yet"));
    FightView::preloadHook() = wired;
}

TEST_F(FightViewTest, AWaveWalksInWhileTheBackgroundTurnsAndTheBossWithoutStageStartsAtOnce) {
    auto v = view();
    ASSERT_TRUE(v->mapView);
    EXPECT_EQ(v->mapView->getParent(), v->getNode("map_layer1").get());
    EXPECT_EQ(v->mapJinView->getParent(), v->getNode("map_layer2").get());
    v->addLeftUnit(1, unit("h1"));
    v->addRightUnit(1, unit("boss", 1, false, true));
    // The view has set 1.2; at 1 the scheduler's seconds and the clock's agree, so the times below
    // can be compared directly.
    platform::Scheduler::shared().setTimeScale(1);
    const double start = clock.nowSeconds();
    std::vector<std::string> events;
    std::vector<double> times;
    for (const char* name : {"fight_map_move_start", "fight_npc_show", "fight_map_move_end"}) {
        qz::app().bind(name, [&, name] {
            events.push_back(name);
            times.push_back(clock.nowSeconds() - start);
        });
    }
    double doneAt = -1;
    // For a 5 s move the start event comes at 0, fight_npc_show at 3, the map's end at 5 and the
    // callback at 5.9. At first the boss is hidden and stands away from its slot; by 5.05 it is
    // visible and in place.
    v->move(5, [&] { doneAt = clock.nowSeconds() - start; });
    auto boss = v->getUnitNodeById("boss");
    EXPECT_FALSE(boss->isVisible());
    EXPECT_NE(boss->getPosition(), v->getNode("npc_pos_1")->getPosition());
    clock.advance(5.05);
    EXPECT_TRUE(boss->isVisible());
    EXPECT_EQ(boss->getPosition(), v->getNode("npc_pos_1")->getPosition());
    clock.advance(1.5);
    EXPECT_EQ(events, (std::vector<std::string>{"fight_map_move_start", "fight_npc_show", "fight_map_move_end"}));
    ASSERT_EQ(times.size(), 3u);
    EXPECT_NEAR(times[0], 0, 0.02);
    EXPECT_NEAR(times[1], 3, 0.02);
    EXPECT_NEAR(times[2], 5, 0.02);
    EXPECT_NEAR(doneAt, 5.9, 0.05);
    EXPECT_EQ(std::dynamic_pointer_cast<qz::PlaceholderFighter>(v->getUnitNodeById("h1"))->animation(), "Stand");
}

TEST_F(FightViewTest, ALayoutWithoutAnOutletTheViewNeedsIsRefusedByName) {
    Json layout = Json::parse(platform::FileUtils::shared().getStringFromFile(FightView::kLayout));
    auto& children = layout["root"]["children"];
    for (auto it = children.begin(); it != children.end(); ++it) {
        if (it->value("outlet", "") == "pause_btn") {
            // Erasing invalidates the iterator, so the loop must stop right here.
            children.erase(it);
            break;
        }
    }
    // The process id keeps runs at the same time from sharing a directory.
    const auto dir = std::filesystem::temp_directory_path() / ("qz_fight_view_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "ccb/views/fight");
    std::ofstream(dir / FightView::kLayout) << layout.dump();
    const auto paths = platform::FileUtils::shared().getSearchPaths();
    // The temporary directory comes first, so its layout hides the real one, while other files are
    // still found through the remaining paths. The old paths are put back and the directory
    // removed before the message is checked.
    platform::FileUtils::shared().setSearchPaths({dir.string() + "/", "", "res/"});
    std::string message;
    try {
        FightView::build(Json::object());
    } catch (const qz::Error& e) {
        message = e.what();
    }
    platform::FileUtils::shared().setSearchPaths(paths);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(message, "FightView: outlet pause_btn missing from ccb/views/fight/FightView.ccbi");
}

// The driver a battle scene holds; counts its releases.
class Driver : public qz::Controller {
public:
    void release() override {
        ++releases;
        qz::Controller::release();
    }
    int releases = 0;
};

TEST_F(FightViewTest, AFightPlaysOnTheSceneUnderTheControllerWithPauseSpeedAutoSkipAndQuit) {
    const long mercenaries[] = {180101, 180102, 180103, 180104, 180105, 180106};
    for (long i = 0; i < 6; ++i)
        qz::GuardModels::create({{"id", i + 1}, {"baseMercenary.id", mercenaries[i]}, {"level", 10}});
    qz::GuardModels::reCalcAll();
    qz::FairyModels::create({{"id", 77}, {"baseAnimal.id", 6}, {"level", 12}, {"status", 1}});
    auto& ctx = qz::fight::BattleWiring::fightContext();
    ctx.HeroModels.loadWithGuardIds({1, 2, 3, 4, 5, 6});
    ctx.HeroModels.setFairy(qz::fight::CombatantPet::record());
    ctx.NpcModels.loadWithTeamId(3001);

    auto [battle, v] = FightView::createScene();
    auto driver = std::make_shared<Driver>();
    // This driver is there to count the release on quit; the fight itself is run by the controller
    // built below, which the test releases at its end.
    v->fight_controller = driver;
    platform::Director::shared().pushScene(battle);
    frame();
    qz::fight::FightLog log;
    // The screen's own players, as the client's wiring fills them.
    ASSERT_TRUE(FightView::playerFactory());
    FightController controller(ctx, *v, qz::fight::BattleWiring::events(), FightView::playerFactory(), &log);
    bool ended = false;
    controller.onFightEnd = [&] { ended = true; };
    controller.onRoundOut = [&] { ended = true; };
    controller.start();
    v->showUI();
    EXPECT_EQ(v->leftArmy.size(), 7u);
    EXPECT_EQ(v->rightArmy.size(), 7u);
    EXPECT_TRUE(v->getNode("round_sp")->isVisible());
    EXPECT_TRUE(v->getNode("toolbar")->isVisible());

    // Far enough into the fight for skill players to be running, which the pause checks below
    // need; with none running they would prove nothing about players.
    for (int i = 0; i < 30; ++i) frame();
    ASSERT_FALSE(ended);
    auto& running = qz::RunningSkills::of("SkillController");
    ASSERT_FALSE(running.empty());
    press(*v, "pause_btn");
    auto dialog = testsupport::NodeSearch::inRunningScene<qz::FightPauseView>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(v->_pause);
    EXPECT_FALSE(platform::WorldClock::shared().isPlaying());
    const std::size_t held = log.size();
    int fighterDelays = 0;
    // Unlike pauseMap alone, the pause button also holds delays on fighters and skill players. 2 s
    // pass against delays of 0.1 s, and neither the log's length nor the number of players may
    // change.
    qz::NodeExt(v->leftArmy.front().node).performWithDelay([&] { ++fighterDelays; }, 0.1);
    int playerDelays = 0;
    const std::size_t players = running.size();
    for (const auto& [name, player] : running)
        qz::NodeExt(*std::static_pointer_cast<qz::fight::SkillController>(player)->node())
            .performWithDelay([&] { ++playerDelays; }, 0.1);
    clock.advance(2);
    EXPECT_EQ(log.size(), held);
    EXPECT_EQ(fighterDelays, 0);
    EXPECT_EQ(playerDelays, 0);
    EXPECT_EQ(running.size(), players);
    press(*dialog, "continue_btn");
    EXPECT_FALSE(v->_pause);
    EXPECT_TRUE(platform::WorldClock::shared().isPlaying());
    EXPECT_FALSE(testsupport::NodeSearch::inRunningScene<qz::FightPauseView>());
    clock.advance(0.2);
    EXPECT_EQ(fighterDelays, 1);
    EXPECT_GT(playerDelays, 0);

    press(*v, "x1_btn");  // level 12: on to x2
    EXPECT_DOUBLE_EQ(timeScale(), 1.5);
    std::vector<bool> autos;
    v->bind("auto_change", [&](const qz::Args& a) { autos.push_back(std::any_cast<bool>(a.at(0))); });
    press(*v, "auto_sp_a");
    EXPECT_EQ(autos, std::vector<bool>{true});

    EXPECT_FALSE(v->getNode("pass_btn")->isVisible());
    v->showPass();
    int passes = 0;
    v->bind("pass_fight", [&] { ++passes; });
    // The skip button pauses the fight and sends pass_fight; the listener here merely counts, so
    // the test resumes the fight by hand.
    press(*v, "pass_btn");
    EXPECT_EQ(passes, 1);
    EXPECT_TRUE(v->_pause);
    v->resumeFight();

    // Steps at most 36000 frames, so a fight that never finishes fails at the next assertion
    // rather than looping on. It also waits for running to empty, since players may outlast the
    // end of the fight.
    for (int i = 0; i < 60 * 60 * 10 && !(ended && running.empty()); ++i) frame();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(running.empty());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().kind, qz::fight::FightLogEntry::Kind::End);

    int quits = 0;
    v->bind("quit", [&] { ++quits; });
    press(*v, "pause_btn");
    dialog = testsupport::NodeSearch::inRunningScene<qz::FightPauseView>();
    ASSERT_TRUE(dialog);
    // Quitting sends the event, releases the driver once, restarts the world clock that the pause
    // had stopped and leaves the battle scene.
    press(*dialog, "quit_btn");
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(driver->releases, 1);
    EXPECT_TRUE(platform::WorldClock::shared().isPlaying());
    EXPECT_NE(platform::Director::shared().getRunningScene(), battle.get());
    // The popped view is cleaned up: the flow's calls reach nothing.
    v->onFairyEnergyChange(50);
    v->updateRound(2, 30);
    v->addLeftUnit(1, unit("late"));
    // A zero delay would fire within the advance below, so the view must have dropped it rather
    // than queued it.
    v->performWithDelay([] { ADD_FAILURE() << "a delay of a cleaned-up view ran"; }, 0);
    clock.advance(0.1);
    EXPECT_EQ(v->getUnitById("late"), nullptr);
    controller.release();
    EXPECT_TRUE(errors.empty());
}

}  // namespace
