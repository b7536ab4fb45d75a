/*
 * Plays the tutorial fight with injected taps on a clock stepped by hand, and checks when its
 * dialogue pauses and resumes the battle and how it ends in the city. The guide runs the waves and
 * owns the battle view, while the script instance holds the bubbles, the touch mask and the
 * pointing hand. Both are reached through static accessors, so the fixture tears them down after
 * each test. The start helper has to run before the helpers that use the view, because it waits
 * until the scene and the first bubble exist.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/App.h"
#include "lib/Display.h"
#include "lib/NodeExt.h"
#include "platform/Scheduler.h"
#include "platform/scene/Director.h"
#include "platform/scene/Label.h"
#include "platform/touch/TouchInjector.h"
#include "scenes/GameHooks.h"
#include "views/common/DialogBox.h"
#include "views/fight/BattleWiring.h"
#include "views/fight/FightGuide.h"
#include "views/fight/FightRookie.h"
#include "views/fight/WiredFightTest.h"
#include "views/fight/screen/FightView.h"

namespace {

using qz::FightGuide;
using qz::FightRookie;
using qz::Json;

class TutorialTest : public qz::fight::test::WiredFightTest {
protected:
    TutorialTest() {
        // Going to the city is replaced by a counter, so tests can tell once from twice. The
        // lambda captures this fixture, which is why the destructor has to clear the hook.
        qz::GameHooks::shared().showMainScene = [this] { ++cityShown; };
    }
    ~TutorialTest() override {
        // A test may stop in the middle of the fight, so a guide that is still current is released
        // here; one that has already finished is no longer returned by current.
        if (auto guide = FightGuide::current()) guide->release();
        FightRookie::destroyInstance();
        qz::GameHooks::shared().showMainScene = nullptr;
    }
    void run(double seconds) { clock.advance(seconds, 1.0 / 60); }
    // On the scheduler's time, which the battle view's speed scales.
    void runScaled(double seconds) {
        const double until = platform::Scheduler::shared().elapsed() + seconds;
        while (platform::Scheduler::shared().elapsed() < until) clock.advance(1.0 / 60, 1.0 / 60);
    }
    void start(const Json& teams) {
        FightGuide::start({{"npcteams", teams}, {"myteamid", 3006}});
        // Keeping a shared pointer lets a test ask released() after current() has gone null. The
        // wait below is capped at 600 frames, 10 seconds at 1/60, so a fight that does not load
        // fails the assertion instead of hanging.
        guide = FightGuide::current();
        // The fight's textures load on frames of their own before the scene shows.
        for (int frame = 0; frame < 600 && guide && !guide->fightView; ++frame) run(1.0 / 60);
        ASSERT_TRUE(guide && guide->fightView);
        view = guide->fightView.get();
        // The intro, then the wave's first line starts sliding in.
        for (double t = 0; t < 5 && bubbles().empty(); t += 1.0 / 60) run(1.0 / 60);
    }
    // Fetched anew on each use, since a test may destroy the instance and init another one.
    FightRookie* script() { return FightRookie::getInstance(); }
    // Finds the bubbles among the layer's children by type and keeps child order, so index 0 is
    // the first DialogBox child. Without a layer the list is empty.
    std::vector<std::shared_ptr<qz::DialogBox>> bubbles() {
        std::vector<std::shared_ptr<qz::DialogBox>> found;
        if (!script()->bgLayer) return found;
        for (const auto& child : script()->bgLayer->getChildren())
            if (auto b = std::dynamic_pointer_cast<qz::DialogBox>(child)) found.push_back(b);
        return found;
    }
    void tapScreen() {
        finger.tap({qz::display::width() / 2, qz::display::height() * 0.9});
        // The tap needs a few frames to take effect, so each call also moves the clock on by 0.05
        // seconds.
        run(0.05);
    }
    // Taps each bubble away as it arrives, for that long.
    void tapThrough(double seconds) {
        for (double t = 0; t < seconds; t += 0.1) {
            run(0.1);
            // Taps go out only while the mask is up, so the fight itself is left alone between
            // dialogues. The hand is looked at afterwards, because the tap just made may have
            // brought it out.
            if (script()->touch_mask && script()->touch_mask->isVisible()) tapScreen();
            if (script()->hand) {
                const auto size = script()->hand->getContentSize();
                finger.tap(script()->hand->convertToWorldSpace({size.width / 2, size.height / 2}));
            }
        }
    }
    // Goes from the base npc id to the unit's own id, which is the key of its node. An id that no
    // hero has gives false, the same answer as a hidden node.
    bool visible(long npc) {
        for (const auto* unit : qz::fight::BattleWiring::context().HeroModels.members())
            if (unit->baseNpcId == npc) return view->getUnitNodeById(unit->id)->isVisible();
        return false;
    }
    static std::string label(const qz::DialogBox& b, const char* outlet) {
        const auto l = b.getNode<platform::Label>(outlet);
        // An absent label comes back as text such as "<no name_txt>", so the comparison fails with
        // a readable message instead of reading through null.
        return l ? l->getString() : "<no " + std::string(outlet) + ">";
    }
    void fairyCanSkill(double energy) {
        // std::any keeps the exact type, so the cast spells out the pointer type a handler has to
        // ask for.
        qz::app().trigger("fight_fairy_can_skill",
                          qz::Args{std::any(static_cast<qz::FightView*>(view)), std::any(Json{{"energy", energy}})});
    }

    std::shared_ptr<FightGuide> guide;
    qz::FightView* view = nullptr;
    platform::TouchInjector finger;
    int cityShown = 0;
};

TEST_F(TutorialTest, TheFirstWaveTalksHidesTheTeamUntilItsLineAndPointsAtTheScreen) {
    start(Json::array({3002, 3003}));
    EXPECT_EQ(platform::Director::shared().getRunningScene()->getTag(), qz::FightView::FIGHT_SCENE_TAG);
    EXPECT_FALSE(view->getNode("pause_btn")->isVisible());

    // Code 1 has three lines: paused at once, the first bubble spoken by the player.
    EXPECT_TRUE(view->_pause);
    ASSERT_EQ(bubbles().size(), 1u);
    EXPECT_EQ(label(*bubbles()[0], "name_txt"), "甲");
    EXPECT_EQ(bubbles()[0]->fields()["icon"], "heads/head_leader");
    EXPECT_TRUE(visible(190001));
    EXPECT_FALSE(visible(2002));
    EXPECT_FALSE(visible(2003));

    tapScreen();  // still sliding in: not heard
    // 0.6 seconds lets a bubble finish sliding in; only then does a tap count. The early tap above
    // must leave one bubble, while the next one brings the second.
    run(0.6);
    EXPECT_EQ(bubbles().size(), 1u);
    tapScreen();
    run(0.6);
    ASSERT_EQ(bubbles().size(), 2u);
    EXPECT_TRUE(view->_pause);
    tapScreen();
    run(0.6);
    ASSERT_EQ(bubbles().size(), 3u);
    EXPECT_FALSE(visible(2002));
    tapScreen();  // the npcshow line: the others come out with their flash, and the fight goes on
    EXPECT_TRUE(visible(2002));
    EXPECT_TRUE(visible(2003));
    EXPECT_TRUE(view->getUnitNodeById(qz::fight::BattleWiring::context().HeroModels.members()[0]->id)
                    ->getParent()
                    ->getChildByName(FightGuide::kHeroFlash));
    EXPECT_FALSE(view->_pause);
    EXPECT_FALSE(script()->bgLayer->isVisible());

    // Code 4 only once the pet has 50 energy, and only once; its last line shows the hand.
    fairyCanSkill(30);
    EXPECT_FALSE(view->_pause);
    fairyCanSkill(60);
    EXPECT_TRUE(view->_pause);
    run(0.6);
    tapScreen();
    ASSERT_TRUE(script()->hand);
    EXPECT_EQ(script()->hand->getPosition(),
              platform::Vec2(qz::display::cx() - FightRookie::kHandLeft, qz::display::cy()));
    EXPECT_TRUE(view->_pause);
    fairyCanSkill(90);
    // The 90 comes after code 4 has already played, so no new bubble may appear even though the
    // energy is high enough.
    EXPECT_TRUE(bubbles().empty());

    int centreTaps = 0;
    // A 20 x 20 node anchored in its middle sits over the display centre and counts the taps that
    // reach that point.
    auto probe = qz::NodeExt::extend(platform::Node::create());
    probe->setContentSize({20, 20});
    probe->setAnchorPoint({0.5, 0.5});
    probe->setPosition(qz::display::cx(), qz::display::cy());
    qz::NodeExt(probe).makeTap([&] { ++centreTaps; });
    view->addNode(probe, 1000);
    const auto size = script()->hand->getContentSize();
    // Half the content size, converted to world space, is the middle of the hand whatever its
    // anchor. The tap resumes the fight at once, but the centre is tapped only a moment later: the
    // count is 0 here and 1 after 0.15 seconds.
    finger.tap(script()->hand->convertToWorldSpace({size.width / 2, size.height / 2}));
    EXPECT_FALSE(view->_pause);
    EXPECT_EQ(centreTaps, 0);
    run(0.15);
    EXPECT_EQ(centreTaps, 1);
    EXPECT_FALSE(script()->hand);
}

TEST_F(TutorialTest, AFourthBubblePushesTheOldestOutAndAnUnknownHandPlaceGoesOn) {
    start(Json::array({3002}));
    // A script of a wave without rows, so that no code of the fight plays in between.
    FightRookie::destroyInstance();
    FightRookie::init(99);
    Json rows = Json::array();
    for (int i = 1; i <= 4; ++i) rows.push_back({{"id", 100 + i}, {"time", 1}, {"name", "向导"}, {"dialogue", "话"}});
    script()->playAll(rows, view);
    // Three taps bring on lines two to four. The fourth bubble leaves three on screen, and one
    // more tap ends the script and resumes the fight.
    for (int i = 0; i < 3; ++i) {
        run(0.6);
        tapScreen();
    }
    run(1.0);
    EXPECT_EQ(bubbles().size(), 3u);
    tapScreen();
    EXPECT_FALSE(view->_pause);

    // A hand at a place that is no display anchor: logged, and the fight goes on.
    script()->playAll(Json::array({{{"id", 200}, {"time", 1}, {"name", "向导"}, {"vfx_place", "NOWHERE"}}}), view);
    run(0.6);
    tapScreen();
    EXPECT_FALSE(script()->hand);
    EXPECT_FALSE(view->_pause);
    EXPECT_TRUE(console.contains("vfx_place \"NOWHERE\" is no display anchor"));
}

TEST_F(TutorialTest, CodeNineEndsInTheCityTwoSecondsLaterAndReleasesEverything) {
    start(Json::array({3002, 3003}));
    while (guide->batchIndex < 2 && !guide->released()) tapThrough(0.1);
    // The loop above also stops when the guide is released, so this assertion tells reaching the
    // second wave from a fight that ended early.
    ASSERT_EQ(guide->batchIndex, 2);
    run(0.6);
    tapScreen();  // the wave's first line
    ASSERT_FALSE(view->_pause);
    qz::app().trigger("hero_dead", qz::Args{std::any(static_cast<qz::FightView*>(view))});
    EXPECT_TRUE(view->_pause);
    run(0.6);
    tapScreen();
    EXPECT_FALSE(view->_pause);  // resumed, so that the view's 2 s delay runs
    // 1.9 and then 0.2 seconds bracket the 2 second delay: no city at 1.9, one by 2.1. The delay
    // follows the scheduler's time, so plain run could miss it when the battle speed is not 1.
    runScaled(1.9);
    EXPECT_EQ(cityShown, 0);
    runScaled(0.2);
    EXPECT_EQ(cityShown, 1);
    EXPECT_TRUE(guide->released());
    EXPECT_FALSE(FightGuide::current());
    EXPECT_EQ(qz::fight::BattleWiring::context().HeroModels.members().size(), 0u);
}

TEST_F(TutorialTest, ALastWaveEndingWithoutCodeNineAlsoGoesToTheCity) {
    start(Json::array({3002}));
    // 30 seconds of tapping play the only wave to its end, and the count of 1 also shows that the
    // city is not opened twice.
    tapThrough(30);
    EXPECT_EQ(cityShown, 1);
    EXPECT_TRUE(guide->released());
}

TEST_F(TutorialTest, NoTeamsOrAnUnknownTeamGoStraightToTheCity) {
    for (const Json& teams : {Json::array(), Json::array({4444})}) {
        cityShown = 0;
        // Calls the guide directly, as the fixture's start would wait for a view that does not
        // come. No frame runs before the checks, so the city hook must fire inside this call.
        FightGuide::start({{"npcteams", teams}, {"myteamid", 3006}});
        EXPECT_EQ(cityShown, 1);
        EXPECT_FALSE(FightGuide::current());
        EXPECT_TRUE(console.contains("the tutorial fight cannot start"));
    }
}

}  // namespace
