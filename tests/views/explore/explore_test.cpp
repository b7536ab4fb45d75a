/*
 * Plays the explore feature through against a scripted game server: drawing a target, the optional
 * camera scene, the fight, its result dialog and the way back to the city. The tests open the page
 * through the fixture, call its handlers or tap its buttons, then move a test clock and look at
 * the scene tree, the requests the server received and the loading counter. Phone behaviour runs
 * over a recording native bridge, whose stored callbacks the tests call themselves to report an
 * opened camera, a failure or a frame. Platform kind, shared bridge, stores and app configuration
 * are process-wide, so whatever a test changes there has to be put back before the next one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/Common.h"
#include "data/GameConfig.h"
#include "lib/App.h"
#include "lib/Display.h"
#include "lib/StoreRegistry.h"
#include "models/EmbattleModels.h"
#include "models/GuardModels.h"
#include "models/ShopModels.h"
#include "platform/Camera.h"
#include "platform/FileUtils.h"
#include "platform/MotionUtil.h"
#include "platform/PlatformKind.h"
#include "platform/RecordingNativeBridge.h"
#include "platform/scene/Director.h"
#include "platform/scene/Label.h"
#include "platform/scene/Sprite.h"
#include "platform/scene/TextureCache.h"
#include "platform/touch/TouchInjector.h"
#include "server/AdventureFixtures.h"
#include "support/FramePump.h"
#include "support/NodeSearch.h"
#include "support/WiredGameTest.h"
#include "views/DialogView.h"
#include "views/FeatureBgView.h"
#include "views/ScreenOpeners.h"
#include "views/explore/ExploreCameraView.h"
#include "views/explore/ExploreView.h"
#include "views/explore/FightExplore.h"
#include "views/fight/BattleWiring.h"
#include "views/fight/FightLose.h"
#include "views/fight/FightWin.h"
#include "views/fight/screen/FightView.h"
#include "views/popups/MissView.h"

namespace {

using gameserver::AdventureFixtures;
using platform::RecordingNativeBridge;
using qz::Json;
using testsupport::NodeSearch;

// The client as it wires itself, in the game with its first role and its line-up loaded, the
// explore screen opened as the city opens it.
class ExploreTest : public testsupport::WiredGameTest {
protected:
    // The loads need not be complete when they return, so the constructor waits until the loading
    // counter is back at zero and shop entry 9 exists. The console is cleared last, which leaves
    // the tests that search it with nothing but output from their own run.
    ExploreTest() : WiredGameTest("qz_explore_") {
        platform::FileUtils::shared().setSearchPaths({"", "res/", "res/ccb/"});
        enterGameWithTables();
        qz::EmbattleModels::load();
        qz::GuardModels::load();
        qz::ShopModels::load();
        until([] { return qz::app().loading_count == 0 && qz::ShopModels::exists(9); });
        console.clear();
    }
    // This body runs before the member bridge is destroyed, so the shared pointer is reset while
    // its target still exists. The platform kind and the stores would otherwise carry over into
    // the next test.
    ~ExploreTest() override {
        platform::NativeBridge::setShared(nullptr);
        platform::resetPlatformKind();
        qz::StoreRegistry::destroyAll();
    }

    // Moves the test clock until the condition holds and returns whether it did. The limit of 1200
    // ends a wait for something that never comes, so callers have to check the result.
    bool until(const std::function<bool()>& done) { return testsupport::pumpUntil(clock, done, 1200); }
    // Counts over the whole request log by adding each comparison as 0 or 1. The number is a
    // running total for the test, not the count since the last step.
    std::size_t sent(const std::string& service) const {
        std::size_t n = 0;
        for (const auto& request : game.requests()) n += request.service == service;
        return n;
    }
    // Waits for the loading counter first and then runs the given time in 20 ms steps, so that
    // delayed calls and animations started by the replies can proceed. A timeout is recorded as a
    // failure but does not stop the caller.
    void settle(double seconds = 0.1) {
        EXPECT_TRUE(until([] { return qz::app().loading_count == 0; }));
        clock.advance(seconds, 0.02);
    }
    // The result is null when the page is not in the running scene, which is why the tests assert
    // it before use.
    std::shared_ptr<qz::ExploreView> openExplore() {
        EXPECT_TRUE(qz::ScreenOpeners::open("ExploreView"));
        const auto view = NodeSearch::inRunningScene<qz::ExploreView>();
        settle();
        return view;
    }
    // A missing label gives a readable value instead of a null access: for the outlet "txt" the
    // result is "<no txt>", which then shows up in the failed comparison.
    static std::string text(qz::CCBLayer& view, const char* outlet) {
        const auto label = view.getNode<platform::Label>(outlet);
        return label ? label->getString() : "<no " + std::string(outlet) + ">";
    }
    // Returns null while the running scene holds no camera view, so the tests use it both to wait
    // for the scene and to prove that it has gone.
    static std::shared_ptr<qz::ExploreCameraView> cameraScene() {
        return NodeSearch::inRunningScene<qz::ExploreCameraView>();
    }
    static std::shared_ptr<qz::FightView> fightScene() { return NodeSearch::inRunningScene<qz::FightView>(); }
    // Ends the running explore fight as the flow does, closes its dialog (no "again" offered) and
    // waits for the way back.
    void endFight(qz::ExploreView& view, bool lost) {
        // A failed ASSERT leaves this helper only; the calling test carries on with its next line.
        ASSERT_TRUE(view.fight);
        // Ends the fight at once instead of playing it out. For a win the award request has to be
        // answered before the dialog can be looked for, hence the wait on the loading counter.
        view.fight->onFightEnd(lost);
        settle(0.3);
        closeResult(lost);
    }
    // Expects the dialog that matches the outcome to be on screen already, so callers have to let
    // the fight finish first.
    void closeResult(bool lost) {
        std::shared_ptr<qz::CCBView> dialog;
        if (lost) {
            dialog = NodeSearch::inRunningScene<qz::FightLose>();
        } else {
            dialog = NodeSearch::inRunningScene<qz::FightWin>();
        }
        ASSERT_TRUE(dialog) << (lost ? "FightLose" : "FightWin");
        EXPECT_FALSE(dialog->getNode("again_btn")->isVisible());
        if (!lost) {
            // Only a win carries prizes. The expected text goes through the parser as well, so
            // parsed values are compared and not their spelling.
            EXPECT_EQ(dialog->fields()["award_info"], qz::common::parseReward("1001:500#90001:1"));
        }
        // Raises the dialog's event directly, without touching a button. The way back takes some
        // frames, which the following 0.3 s provide.
        dialog->emit("close");
        clock.advance(0.3, 0.02);
    }
    // Both parts are needed: the platform kind selects the phone path, and the shared bridge
    // receives the calls made on it. They stay in force until the fixture is destroyed.
    void asPhone(platform::PlatformKind kind) {
        platform::setPlatformKind(kind);
        platform::NativeBridge::setShared(&bridge);
    }
    // An Android camera explore up to its scene: the bridge's "show" call (its frame callback
    // second), answered as opened.
    RecordingNativeBridge::Call openPhoneCamera(qz::ExploreView& view) {
        // The answers have to be in place before the explore starts, because the bridge is asked
        // to show the camera in the course of it.
        asPhone(platform::PlatformKind::Android);
        bridge.answer(platform::Camera::kAndroidClass, "show", platform::NativeResult{true, nullptr});
        bridge.answer(platform::Camera::kAndroidClass, "close", platform::NativeResult{true, nullptr});
        view.onExplore(2);
        EXPECT_TRUE(until([&] { return !bridge.callsOf("show").empty(); }));
        // The expectation above does not stop the helper, so after a timeout an empty call is
        // returned instead of reading entry 0 of an empty list.
        if (bridge.callsOf("show").empty()) return {};
        const auto show = bridge.callsOf("show").at(0);
        // A report of 0 means that the camera opened; the failure test below uses 1, 2 and 7. The
        // call is returned so that a test can go on sending frames through its second argument.
        show.callback()({0});
        EXPECT_TRUE(until([] { return cameraScene() != nullptr; }));
        return show;
    }
    // A camera explore on the desktop build up to its scene.
    std::shared_ptr<qz::ExploreCameraView> openDesktopCamera(qz::ExploreView& view) {
        // The desktop opens its camera scene after one second. Stepping 1.2 s passes that delay,
        // and the wait after it covers the remaining frames up to the scene.
        view.onExplore(2);
        clock.advance(1.2, 0.05);
        EXPECT_TRUE(until([] { return cameraScene() != nullptr; }));
        return cameraScene();
    }

    // Installed by address in asPhone, so it has to live as long as the shared pointer refers to
    // it. Desktop tests leave it uninstalled.
    RecordingNativeBridge bridge;
};

// A count of 0 has to stop both kinds of explore on the client, before a target is requested.
TEST_F(ExploreTest, WithoutAFreeExploreBothButtonsAskForTheDetectorFirst) {
    game.on("EXPLORE.openExplore", [](gameserver::GameServer::Exchange& ex) {
        ex.reply({{"message", 1}, {"count", 0}});
    });
    const auto view = openExplore();
    ASSERT_TRUE(view);
    EXPECT_EQ(text(*view, "left_count_txt"), "0/5");
    for (int type : {1, 2}) {
        view->onExplore(type);
        clock.advance(0.5, 0.02);
        const auto prompt = NodeSearch::inRunningScene<qz::MissView>();
        ASSERT_TRUE(prompt) << type;
        // The prompt is closed and given a second to go, so the second pass finds a prompt of its
        // own and not the one left by the first.
        prompt->close();
        clock.advance(1, 0.02);
    }
    // Neither attempt reached the server: the refusal follows from the count received when the
    // page opened.
    EXPECT_EQ(sent("EXPLORE.getExploreNpc"), 0u);
    EXPECT_FALSE(view->fight);
}

// The free explore is used up by the draw and not by the award: the label falls from 3/5 to 2/5
// before the fight is over.
TEST_F(ExploreTest, ANormalExploreDrawsATargetFightsItAndClearsItAfterTheWin) {
    const auto view = openExplore();
    ASSERT_TRUE(view);
    EXPECT_EQ(text(*view, "left_count_txt"), "3/5");
    view->onExplore(1);
    settle();
    EXPECT_EQ(sent("EXPLORE.getExploreNpc"), 1u);
    // The drawn target is kept on the page while the fight runs; a null id afterwards means that
    // the next explore has to draw again.
    EXPECT_EQ(view->explore_id, AdventureFixtures::kExploreNpc);
    EXPECT_EQ(text(*view, "left_count_txt"), "2/5");
    ASSERT_TRUE(until([] { return fightScene() != nullptr; }));
    EXPECT_EQ(view->fight->explore_type, 1);
    endFight(*view, false);
    EXPECT_EQ(sent("EXPLORE.explore"), 1u);
    EXPECT_EQ(last("EXPLORE.explore").record, Json({{"type", 1}}));
    clock.advance(0.5, 0.02);
    EXPECT_FALSE(fightScene());
    EXPECT_TRUE(view->explore_id.is_null());
    EXPECT_FALSE(view->fight);
}

// Lets the fight run to its own end instead of forcing an outcome. Either result is accepted, and
// the later checks follow from the one that came.
TEST_F(ExploreTest, AFightPlaysToItsEndOnTheDeviceAndLeadsBackToTheCity) {
    const auto view = openExplore();
    ASSERT_TRUE(view);
    view->onExplore(1);
    ASSERT_TRUE(until([] { return fightScene() != nullptr; }));
    const auto fight = fightScene();
    EXPECT_FALSE(fight->getNode("pause_btn")->isVisible());
    // A complete fight needs far more time than a scene change, so this wait gets a limit of 6000
    // instead of the 1200 used by until.
    ASSERT_TRUE(testsupport::pumpUntil(
        clock,
        [&] { return NodeSearch::inRunningScene<qz::FightWin>() || NodeSearch::inRunningScene<qz::FightLose>(); },
        6000));
    const bool lost = NodeSearch::inRunningScene<qz::FightLose>() != nullptr;
    // The award is requested after a win only, so the expected number of requests depends on the
    // outcome.
    EXPECT_EQ(sent("EXPLORE.explore"), lost ? 0u : 1u);
    closeResult(lost);
    ASSERT_TRUE(until([&] { return !view->fight; }));
    EXPECT_FALSE(fightScene());
    EXPECT_TRUE(view->explore_id.is_null());
    // The battle context is reached through a static accessor and outlives the fight. Units left
    // in it would still be there when the next fight begins.
    EXPECT_TRUE(qz::fight::BattleWiring::context().NpcModels.units().empty());
}

TEST_F(ExploreTest, ALostFightSendsNothingAndAFailedAwardStillLeadsBack) {
    const auto view = openExplore();
    ASSERT_TRUE(view);
    view->onExplore(1);
    ASSERT_TRUE(until([] { return fightScene() != nullptr; }));
    endFight(*view, true);
    // This zero also matters further down: the log is never reset, so the single request expected
    // after the second fight must come from that fight alone.
    EXPECT_EQ(sent("EXPLORE.explore"), 0u);
    clock.advance(0.5, 0.02);
    EXPECT_FALSE(fightScene());

    game.replyWith("EXPLORE.explore", {{"message", AdventureFixtures::kRefused}});
    view->onExplore(1);
    ASSERT_TRUE(until([] { return fightScene() != nullptr; }));
    // A reference of its own keeps the driver available for the checks below after the page has
    // let go of it.
    const auto driver = view->fight;
    int ended = 0;
    driver->bind("end", [&] { ++ended; });
    // The first end counts as a win and requests the award, which the server now refuses. The
    // second call reports a loss and must neither send anything nor change the outcome.
    view->fight->onFightEnd(false);
    view->fight->onFightEnd(true);  // a second end changes nothing
    ASSERT_TRUE(until([&] { return sent("EXPLORE.explore") == 1; }));
    // The pause of 0.05 s is shorter than the 0.1 s release delay, so the next two checks fall
    // between the removal of the scene and the release of the driver.
    settle(0.05);
    EXPECT_FALSE(fightScene());  // popped at once
    EXPECT_EQ(ended, 0);         // released 0.1 s later
    clock.advance(0.1, 0.02);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(driver->released());
    // Releasing again must be harmless: "end" stays at one notification.
    driver->release();
    EXPECT_EQ(ended, 1);
}

TEST_F(ExploreTest, TheFightsStaticDataFollowsTheType) {
    // Six empty positions add no cards, so the unit list below consists of the target's three ids
    // alone.
    const std::vector<Json> heros = {0, 0, 0, 0, 0, 0};
    struct Case {
        double draw;
        int type;
        Json scene;  // null: no map
    };
    for (const Case& c : {Case{0.0, 1, 1}, Case{0.99, 1, 2}, Case{0.5, 2, nullptr}}) {  // FIGHT_PVP_SCENES "1,2"
        // The draw is scaled to the number of scenes and picks one by position. With two scenes,
        // 0.0 gives the first, and 0.99 gives 0.99 * 2 = 1.98, which is position 1 and therefore
        // scene 2. Type 2 gets no map whatever the draw.
        const Json data = qz::FightExplore::fightStaticData(c.type, 3002, heros, [&] { return c.draw; });
        EXPECT_EQ(data.value("scene_id", Json()), c.scene) << c.type << " " << c.draw;
        EXPECT_EQ(data["no_map"], c.scene.is_null());
        EXPECT_EQ(data["unit_ids"], Json({2004, 2002, 2005}));  // team 3002 by position
    }
    // The line-up's card configs follow the npc ids.
    const auto cards = qz::EmbattleModels::getTeamType();
    const Json data = qz::FightExplore::fightStaticData(1, 3003, cards, [] { return 0.0; });
    // Stops the test before an index beyond the list is read. Team 3003 fills positions 0 and 1,
    // so position 2 is the first entry that comes from the player's line-up.
    ASSERT_GE(data["unit_ids"].size(), 3u);
    EXPECT_EQ(data["unit_ids"][0], 2001);
    EXPECT_EQ(data["unit_ids"][1], 2002);
    // The id has to be the mercenary id of a guard the player owns, not the guard's own id.
    EXPECT_TRUE(qz::GuardModels::findByAttribute("baseMercenary.id", data["unit_ids"][2]));
}

TEST_F(ExploreTest, WithoutUsablePvpScenesANormalExploreFightsWithoutAMap) {
    // Both configurations are kept because setConfig replaces them together and for the whole
    // process; the last line of the test puts them back.
    const Json system = qz::App::system_config();
    const Json points = qz::App::points_config();
    // An empty text, a list without a number in it and a null value all have to lead to the same
    // result.
    for (const Json& scenes : {Json(""), Json("x,"), Json()}) {
        Json changed = system;
        changed["FIGHT_PVP_SCENES"] = scenes;
        qz::App::setConfig(changed, points);
        const Json data = qz::FightExplore::fightStaticData(1, 3002, {}, [] { return 0.5; });
        EXPECT_EQ(data["no_map"], true) << scenes.dump();
        // The key has to be absent, not present with a null value.
        EXPECT_FALSE(data.contains("scene_id")) << scenes.dump();
    }
    // The fight itself starts on no map.
    const auto view = openExplore();
    ASSERT_TRUE(view);
    // The last configuration of the loop, with null scenes, is still in force here, so the real
    // fight takes the same path as the static data above.
    view->onExplore(1);
    ASSERT_TRUE(until([] { return fightScene() != nullptr; }));
    EXPECT_FALSE(fightScene()->mapView);
    endFight(*view, true);
    qz::App::setConfig(system, points);
}

// The server names a target that the client's tables do not know. Both kinds of explore must give
// up cleanly, without a fight, a camera or a loading indicator left behind.
TEST_F(ExploreTest, ATargetWithoutItsRowStopsTheExploreAndIsDropped) {
    game.replyWith("EXPLORE.getExploreNpc", {{"message", 1}, {"count", 2}, {"npcId", 987654}});
    const auto view = openExplore();
    ASSERT_TRUE(view);
    for (int type : {1, 2}) {
        view->onExplore(type);
        // Waiting 1.5 s goes past the one-second delay of the desktop camera, so a camera scene
        // opened in spite of the missing row would be seen.
        settle(1.5);
        EXPECT_TRUE(view->explore_id.is_null()) << type;
        EXPECT_FALSE(view->fight) << type;
        EXPECT_FALSE(cameraScene()) << type;
        EXPECT_EQ(qz::app().loading_count, 0) << type;
    }
    EXPECT_EQ(sent("EXPLORE.getExploreNpc"), 2u);  // drawn again, not reused
    EXPECT_NE(console.text().find("explore_npc 987654 not found: the explore stops"), std::string::npos);
}

TEST_F(ExploreTest, OnTheDesktopTheCameraOpensAfterASecondWithoutAPictureAndTheTargetIsKept) {
    const auto view = openExplore();
    ASSERT_TRUE(view);
    view->onExplore(2);
    ASSERT_TRUE(until([&] { return !view->explore_id.is_null(); }));
    EXPECT_EQ(qz::app().loading_count, 1);  // the camera is opening
    // Together the two steps bracket the one-second delay: nothing at 0.9 s, and the scene is due
    // by 1.1 s.
    clock.advance(0.9, 0.05);
    EXPECT_FALSE(cameraScene());
    clock.advance(0.2, 0.05);
    ASSERT_TRUE(until([] { return cameraScene() != nullptr; }));
    EXPECT_EQ(qz::app().loading_count, 0);
    auto camera = cameraScene();
    EXPECT_EQ(camera->explore_id, AdventureFixtures::kExploreNpc);
    EXPECT_TRUE(camera->getNode("explore_btn")->isVisible());  // at once on a desktop build
    EXPECT_TRUE(camera->getNode("tips_txt")->isVisible());
    EXPECT_EQ(text(*camera, "tips_txt"), qz::ExploreCameraView::kFoundTip);
    EXPECT_FALSE(camera->camera_texture2d);

    // Back: the confirmation, then the city; the target stays for the next explore.
    camera->onClose();
    clock.advance(0.5, 0.02);
    auto dialog = NodeSearch::inRunningScene<qz::DialogView>();
    ASSERT_TRUE(dialog);
    // Leaving has to be confirmed first; onClose on its own only brings up this question.
    EXPECT_EQ(text(*dialog, "txt"), qz::ExploreCameraView::kLeaveText);
    dialog->emit("confirm");
    clock.advance(0.5, 0.02);
    EXPECT_FALSE(cameraScene());
    // Leaving the camera does not use up the target. The request count after the second opening is
    // still 1, which shows that the same target was taken again.
    EXPECT_EQ(view->explore_id, AdventureFixtures::kExploreNpc);

    camera = openDesktopCamera(*view);
    ASSERT_TRUE(camera);
    EXPECT_EQ(sent("EXPLORE.getExploreNpc"), 1u);
    camera->onExplore();
    // The scan needs time before the target and its fight button appear; 2 s is enough for it.
    clock.advance(2, 0.05);
    EXPECT_TRUE(camera->getNode("fight_btn")->isVisible());
    EXPECT_TRUE(camera->getNode("npc_layer")->isVisible());
    EXPECT_EQ(text(*camera, "name_txt"), "山贼头目");
    // The name from the target's row is set into the warning, so this text changes with the table
    // and not with the scene.
    EXPECT_EQ(text(*camera, "tips_txt"), "警告:发现山贼头目!!!是否挑战!!!");
    EXPECT_TRUE(camera->target);
    camera->onFight();
    ASSERT_TRUE(until([] { return fightScene() != nullptr; }));
    EXPECT_EQ(view->fight->explore_type, 2);
    EXPECT_FALSE(view->fight->camera_texture2d);
    EXPECT_FALSE(fightScene()->mapView);  // no background on the desktop
    // A win started from the camera has two scenes to leave, the fight and the camera below it,
    // before the city is back.
    endFight(*view, false);
    EXPECT_EQ(last("EXPLORE.explore").record, Json({{"type", 2}}));
    clock.advance(0.5, 0.02);
    EXPECT_FALSE(fightScene());
    EXPECT_FALSE(cameraScene());  // both popped
    EXPECT_TRUE(view->explore_id.is_null());
}

// The looks are taken at 0.05 s, 4.25 s and 8.45 s. The later two lie beyond the moments at which
// a repeated show of the button could add a second animation to the first.
TEST_F(ExploreTest, OnTheDesktopTheExploreButtonPulsesOnceFromTheStart) {
    const auto view = openExplore();
    ASSERT_TRUE(view);
    const auto camera = openDesktopCamera(*view);
    ASSERT_TRUE(camera);
    const auto button = camera->getNode("explore_btn");
    double elapsed = 0;
    for (double step : {0.05, 4.2, 4.2}) {  // at once, past the 4 s show, past 8 s
        clock.advance(step, 0.05);
        elapsed += step;
        EXPECT_TRUE(button->isVisible()) << elapsed;
        EXPECT_EQ(button->getNumberOfRunningActions(), 1u) << elapsed;  // one pulse, never a second
        EXPECT_TRUE(camera->getNode("tips_txt")->isVisible()) << elapsed;
        EXPECT_EQ(text(*camera, "tips_txt"), qz::ExploreCameraView::kFoundTip) << elapsed;
    }
    camera->close();
    clock.advance(0.5, 0.02);
}

// Replaces the scene's random source with a script, so that the path of each dash can be
// calculated in advance and compared with the ghost's position.
TEST_F(ExploreTest, TheGhostsSideAndHeightsComeFromTheSceneDraws) {
    const auto view = openExplore();
    ASSERT_TRUE(view);
    const auto camera = openDesktopCamera(*view);
    ASSERT_TRUE(camera);
    ASSERT_TRUE(camera->ghost);
    // Held by the scene as well, which may outlive a failed assertion here.
    struct Script {
        std::vector<double> draws;
        std::size_t drawn = 0;
    };
    const auto script = std::make_shared<Script>();
    // Once the script is used up, every draw gives 0.5 and the counter stands still. It therefore
    // stays at 3 after a scripted dash, even if another one begins.
    camera->random = [script] { return script->drawn < script->draws.size() ? script->draws[script->drawn++] : 0.5; };
    const double height = qz::display::height();
    // Half the scaled width is added beyond each edge, so a dash starts and ends with the ghost
    // completely off the screen.
    const double half = camera->ghost->getContentSize().width * camera->ghost->getScale() / 2;
    const double left = -half;
    const double right = qz::display::width() + half;
    struct Case {
        std::vector<double> draws;  // side (below 0.5: from the left), start height, end height
        platform::Vec2 from, to;
    };
    const Case cases[] = {
        {{0.2, 0.25, 0.75}, {left, 0.25 * height}, {right, 0.75 * height}},
        {{0.5, 0.0, 0.1}, {right, 0.0}, {left, 0.1 * height}},
        {{0.99, 1.0, 0.5}, {right, height}, {left, 0.5 * height}},
    };
    // With a height of 640 the first case runs from y 160 on the left to y 480 on the right. The
    // second pins the boundary: a side draw of exactly 0.5 already starts from the right.
    for (const Case& c : cases) {
        script->draws = c.draws;
        script->drawn = 0;
        // Steps of 0.01 s stop the clock on the frame that took the three draws. The start
        // position is compared to within 1e-6, so it has to be read before the ghost has moved on.
        ASSERT_TRUE(testsupport::pumpUntil(
            clock, [&] { return script->drawn == 3; }, 300, 0.01));
        const auto start = camera->ghost->getPosition();
        EXPECT_NEAR(start.x, c.from.x, 1e-6) << c.draws[0];
        EXPECT_NEAR(start.y, c.from.y, 1e-6) << c.draws[0];
        clock.advance(0.7, 0.05);  // the dash ends before the next one
        EXPECT_NEAR(camera->ghost->getPosition().x, c.to.x, 1e-6) << c.draws[0];
        EXPECT_NEAR(camera->ghost->getPosition().y, c.to.y, 1e-6) << c.draws[0];
        // With an empty script, a dash that begins between two cases cannot take values meant for
        // the next one.
        script->draws.clear();
    }
    camera->close();
    clock.advance(0.5, 0.02);
}

TEST_F(ExploreTest, APhoneCameraThatFailsAlertsAndFightsWithoutAPicture) {
    // The fixed count of 3 keeps free explores available through the four attempts of this test.
    game.replyWith("EXPLORE.getExploreNpc", {{"message", 1}, {"count", 3}, {"npcId", AdventureFixtures::kExploreNpc}});
    const auto view = openExplore();
    ASSERT_TRUE(view);
    struct Case {
        platform::PlatformKind kind;
        Json report;
        const char* alert;
    };
    const Case cases[] = {
        {platform::PlatformKind::Android, 1, qz::ExploreCameraView::kNoCamera},
        {platform::PlatformKind::IPhone, 2, qz::ExploreCameraView::kNoPermission},
        {platform::PlatformKind::Android, 7, qz::ExploreCameraView::kNoPermission},  // anything else reads as 2
    };
    for (const Case& c : cases) {
        asPhone(c.kind);
        // Drops the calls of the previous case, so the counts of one "show" and one "close" below
        // refer to this case alone.
        bridge.clear();
        bridge.answer(platform::Camera::kAndroidClass, "show", platform::NativeResult{true, nullptr});
        bridge.answer(platform::Camera::kIosClass, "show", platform::NativeResult{true, nullptr});
        bridge.answer(platform::Camera::kAndroidClass, "close", platform::NativeResult{true, nullptr});
        bridge.answer(platform::Camera::kIosClass, "close", platform::NativeResult{true, nullptr});
        view->onExplore(2);
        ASSERT_TRUE(until([&] { return !bridge.callsOf("show").empty(); }));
        const auto shows = bridge.callsOf("show");
        ASSERT_EQ(shows.size(), 1u);
        // Only the Android call carries a JNI signature: two int arguments and no result. The
        // report callback is also reached differently, by default on Android and under the name
        // "callback" on iOS.
        if (c.kind == platform::PlatformKind::Android) {
            EXPECT_EQ(shows[0].signature, "(II)V");
        }
        (c.kind == platform::PlatformKind::Android ? shows[0].callback() : shows[0].callback("callback"))({c.report});
        clock.advance(0.5, 0.02);
        EXPECT_EQ(qz::app().loading_count, 0);
        // A camera that failed is still closed, and exactly once.
        EXPECT_EQ(bridge.callsOf("close").size(), 1u);
        const auto alert = NodeSearch::inRunningScene<qz::DialogView>();
        ASSERT_TRUE(alert);
        EXPECT_EQ(text(*alert, "txt"), c.alert);
        EXPECT_FALSE(view->fight);
        // Confirming the alert is what starts the fight. It has the camera type but no picture.
        alert->emit("confirm");
        ASSERT_TRUE(until([] { return fightScene() != nullptr; }));
        EXPECT_EQ(view->fight->explore_type, 2);
        EXPECT_FALSE(view->fight->camera_texture2d);
        endFight(*view, true);
        clock.advance(0.5, 0.02);
        // The alert is closed by hand, so that the search in the next case cannot find it in place
        // of the new one.
        alert->close();
        clock.advance(0.5, 0.02);
    }

    // A bridge that refuses the call: the spinner goes and nothing else happens.
    bridge.answer(platform::Camera::kAndroidClass, "show", platform::NativeResult{false, nullptr});
    asPhone(platform::PlatformKind::Android);
    bridge.clear();
    view->onExplore(2);
    ASSERT_TRUE(until([&] { return !bridge.callsOf("show").empty(); }));
    // Two more seconds give an unwanted camera scene or fight the time to appear before their
    // absence is checked.
    settle(2);
    EXPECT_EQ(qz::app().loading_count, 0);
    EXPECT_FALSE(cameraScene());
    EXPECT_FALSE(view->fight);
    EXPECT_NE(console.text().find("the camera could not be asked to open"), std::string::npos);
}

TEST_F(ExploreTest, APhonesFramesCoverTheScreenUntilTheScanAndTheLastOneIsTheFightsPicture) {
    const auto view = openExplore();
    ASSERT_TRUE(view);
    const auto show = openPhoneCamera(*view);
    ASSERT_TRUE(cameraScene());
    const auto camera = cameraScene();
    EXPECT_FALSE(camera->getNode("explore_btn")->isVisible());  // a phone looks for 4 s first
    EXPECT_EQ(text(*camera, "tips_txt"), qz::ExploreCameraView::kMoveTip);
    // The second argument of "show" receives the frames. This is a reference into the local call,
    // which therefore has to stay alive as long as frames are sent.
    const auto& frames = std::get<platform::NativeCallback>(show.arguments.at(1));
    camera->random = [] { return 0.5; };
    // A frame arrives as the key of a texture in the cache, so the texture has to be added before
    // the callback is called.
    platform::TextureCache::shared().addTexture("camera-frame-1", 640, 480);
    platform::TextureCache::shared().addTexture("camera-empty", 0, 0);
    frames({"camera-empty", 3});  // a frame of size 0 is ignored
    EXPECT_FALSE(camera->camera_texture2d);
    frames({"camera-frame-1", 800});
    ASSERT_TRUE(camera->camera_texture2d);
    ASSERT_DOUBLE_EQ(qz::display::width(), 960);
    // The larger ratio wins, 1.5 against 1.33, so the picture covers the screen in both
    // directions. At that scale it is 720 high and runs over the 640 of the screen.
    EXPECT_DOUBLE_EQ(camera->preview->getScale(), 1.5);  // max(960 / 640, 640 / 480)
    EXPECT_EQ(text(*camera, "status_txt"), "@2.00\n1.33\n1.00\n400");
    clock.advance(4.1, 0.05);
    EXPECT_TRUE(camera->getNode("explore_btn")->isVisible());

    camera->onExplore();
    // The scan closes the camera, which fixes the last picture: the frame sent afterwards must not
    // replace it.
    EXPECT_EQ(bridge.callsOf("close").size(), 1u);
    platform::TextureCache::shared().addTexture("camera-frame-2", 640, 480);
    frames({"camera-frame-2", 800});  // after the scan: not heard
    EXPECT_EQ(camera->camera_texture2d->key(), "camera-frame-1");
    clock.advance(2, 0.05);
    camera->onFight();
    ASSERT_TRUE(until([] { return fightScene() != nullptr; }));
    const auto driver = view->fight;
    ASSERT_TRUE(driver->camera_texture2d);
    EXPECT_EQ(driver->camera_texture2d->key(), "camera-frame-1");
    // The picture outlives a purge of the texture cache while the fight holds it.
    platform::TextureCache::shared().removeTextureForKey("camera-frame-1");
    // The driver shares ownership of the texture, so removing the cache entry takes away only the
    // cache's own reference.
    EXPECT_EQ(driver->camera_texture2d->getPixelsWide(), 640);
    endFight(*view, true);
    clock.advance(0.5, 0.02);
    EXPECT_FALSE(cameraScene());
    // The driver is still held by this test, so an empty picture shows that it gave up the texture
    // itself when the fight ended.
    EXPECT_FALSE(driver->camera_texture2d);
}

TEST_F(ExploreTest, AFrameAfterTheCameraSceneIsGoneReachesNobody) {
    const auto view = openExplore();
    ASSERT_TRUE(view);
    const auto show = openPhoneCamera(*view);
    ASSERT_TRUE(cameraScene());
    // A weak reference, because a strong one would keep the view alive and the late frame would
    // still find it.
    std::weak_ptr<qz::ExploreCameraView> gone = cameraScene();
    // Only the address is kept, to see that another scene is running after the pop; the pointer is
    // not used to reach the scene.
    const auto* camera = platform::Director::shared().getRunningScene();
    // The scene goes without the view's close: the preview is still running.
    platform::Director::shared().popScene();
    clock.advance(0.1, 0.02);
    ASSERT_NE(platform::Director::shared().getRunningScene(), camera);
    ASSERT_TRUE(gone.expired());
    EXPECT_TRUE(bridge.callsOf("close").empty());

    const auto texture = platform::TextureCache::shared().addTexture("camera-late", 640, 480);
    // The count before the late frame includes the local reference. A view or sprite that kept the
    // texture would raise it.
    const long holders = texture.use_count();
    const auto& frames = std::get<platform::NativeCallback>(show.arguments.at(1));
    frames({"camera-late", 800});
    clock.advance(0.1, 0.02);
    EXPECT_EQ(texture.use_count(), holders);  // nobody kept it to draw
    for (const auto& sprite : shown<platform::Sprite>()) EXPECT_NE(sprite->getTexture(), texture);
    EXPECT_FALSE(view->fight);
}

// The whole road by touch: the city, the explore page, the fight (and before it the desktop camera
// scene), the victory dialog and back to the city.
TEST_F(ExploreTest, ByTouchANormalAndADesktopCameraExploreEndInTheVictoryDialogAndTheCity) {
    platform::TouchInjector finger;
    // Taps the middle of a node, converted from its own coordinates to world coordinates, and then
    // runs 0.3 s for the reaction. A null node fails here and ends the lambda, not the test.
    const auto tap = [&](const platform::NodePtr& node) {
        ASSERT_TRUE(node);
        const auto size = node->getContentSize();
        finger.tap(node->convertToWorldSpace({size.width / 2, size.height / 2}));
        clock.advance(0.3, 0.02);
    };
    // Taken before the page opens, so that after each round the running scene can be compared with
    // the one the player started from.
    const auto* city = platform::Director::shared().getRunningScene();
    const auto view = openExplore();
    ASSERT_TRUE(view);
    game.replyWith("EXPLORE.getExploreNpc", {{"message", 1}, {"count", 3}, {"npcId", AdventureFixtures::kExploreNpc}});
    for (const char* button : {"btn1", "btn2"}) {
        clock.advance(1, 0.02);
        tap(view->getNode(button));
        if (std::string(button) == "btn2") {
            ASSERT_TRUE(until([] { return cameraScene() != nullptr; }));
            clock.advance(0.5, 0.02);
            tap(cameraScene()->getNode("explore_btn"));
            clock.advance(2, 0.05);
            tap(cameraScene()->getNode("fight_btn"));
        }
        ASSERT_TRUE(until([] { return fightScene() != nullptr; })) << button;
        ASSERT_TRUE(view->fight);
        view->fight->onFightEnd(false);  // the outcome is the device's; here a win
        ASSERT_TRUE(until([] { return NodeSearch::inRunningScene<qz::FightWin>() != nullptr; })) << button;
        clock.advance(3, 0.05);  // the prizes have dropped in
        tap(NodeSearch::inRunningScene<qz::FightWin>()->getNode("confirm_btn"));
        ASSERT_TRUE(until([&] { return !view->fight; })) << button;
        // It must be the very same scene and not a newly built city, after the plain fight as well
        // as after the one with a camera scene below it.
        EXPECT_EQ(platform::Director::shared().getRunningScene(), city) << button;
    }
    EXPECT_EQ(sent("EXPLORE.explore"), 2u);
    EXPECT_EQ(last("EXPLORE.explore").record, Json({{"type", 2}}));
}

// Runs without the fixture, so it installs the bridge and the platform kind itself and has to undo
// both at the end.
TEST(MotionUtilTest, OnlyAPhoneWithAGyroscopeStartsReportsSplitIntoNumbers) {
    RecordingNativeBridge bridge;
    platform::NativeBridge::setShared(&bridge);
    platform::setPlatformKind(platform::PlatformKind::Linux);
    EXPECT_FALSE(platform::MotionUtil::haveGyroscope());
    // On a desktop platform the request is dropped before it reaches the bridge, as the empty call
    // log shows.
    platform::MotionUtil::enabled([](const std::vector<double>&) {});
    EXPECT_TRUE(bridge.calls().empty());

    platform::setPlatformKind(platform::PlatformKind::Android);
    // The two values are separate: the first says that the call went through, the second is the
    // answer it returned.
    bridge.answer(platform::MotionUtil::kAndroidClass, "haveGyroscope", platform::NativeResult{true, true});
    bridge.answer(platform::MotionUtil::kAndroidClass, "enabled", platform::NativeResult{true, nullptr});
    std::vector<double> heard;
    platform::MotionUtil::enabled([&](const std::vector<double>& values) { heard = values; });
    const auto enabled = bridge.callsOf("enabled");
    ASSERT_EQ(enabled.size(), 1u);
    // The JNI signature stands for one int argument and no result.
    EXPECT_EQ(enabled[0].signature, "(I)V");
    enabled[0].callback()({"0.5,-2,x,3"});
    // The text is split at the commas and a part that is not a number is left out, not read as 0:
    // four parts give three values.
    EXPECT_EQ(heard, (std::vector<double>{0.5, -2, 3}));
    // The bridge is local to this test, so the shared pointer has to be cleared before it goes out
    // of scope.
    platform::NativeBridge::setShared(nullptr);
    platform::resetPlatformKind();
}

}  // namespace
