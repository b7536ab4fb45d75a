/*
 * Plays guides on the wired client and checks them from three sides: the step the overlay shows,
 * the guide parked in MainController, and the `rookieId` of the save requests that reach the test
 * server. Rookie::start shows a guide, moves on to the next one or parks it; taps and clock steps
 * then carry the overlay through its steps. The save goes out when the guide ends or, for one that
 * ends in a dungeon fight, at the win. The running guide, the config switch and the stores outlive
 * a single test, so the fixture puts them back.
 */
#include "views/rookie/Rookie.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controllers/MainController.h"
#include "data/GameConfig.h"
#include "lib/App.h"
#include "lib/Config.h"
#include "lib/Display.h"
#include "lib/NodeExt.h"
#include "lib/StoreRegistry.h"
#include "models/RoleModels.h"
#include "platform/FileUtils.h"
#include "platform/scene/Director.h"
#include "platform/scene/Label.h"
#include "platform/touch/TouchInjector.h"
#include "server/PushFixtures.h"
#include "support/NodeSearch.h"
#include "support/WiredGameTest.h"
#include "views/ZOrderConfig.h"
#include "views/fight/screen/FightView.h"
#include "views/rookie/RookieView.h"

namespace {

using platform::Rect;
using platform::Vec2;
using qz::Json;
using qz::Rookie;
using qz::RookieView;
using qz::ZOrderConfig;

// The client wired and in the game with its first role, on a bare scene standing for the city.
class RookieTest : public testsupport::WiredGameTest {
protected:
    // The bare scene comes after entering the game, so that no layer opened at entry counts as a
    // cover. The console is cleared last: later checks then see only lines logged by the test
    // itself.
    RookieTest() : WiredGameTest("qz_rookie_") {
        enterGameWithTables();
        city();
        console.clear();
    }
    // The running guide and the debug switch are process-wide. Without this, a test that ends with
    // a guide running would make the next test's start() park instead of run.
    ~RookieTest() override {
        Rookie::reset();
        qz::config().DEBUG_CLOSE_ROOKIE = false;
        qz::StoreRegistry::destroyAll();
    }

    // Replaces the running scene, which also drops every layer a test put on the old one. A tag of
    // -1 leaves the scene untagged; FIGHT_SCENE_TAG makes it pass for a battle. The frame is run
    // before returning because layerAt() adds to whatever scene is running then.
    platform::ScenePtr city(int tag = -1) {
        auto scene = qz::display::newScene();
        if (tag >= 0) scene->setTag(tag);
        qz::display::replaceScene(scene);
        frame();
        return scene;
    }
    // Adds a layer to the scene running now, so it must be called again after city(). The returned
    // pointer keeps the node alive, which lets a test ask for its parent after it was removed.
    platform::NodePtr layerAt(int z, bool visible = true) {
        auto node = platform::Node::create();
        node->setVisible(visible);
        platform::Director::shared().getRunningScene()->addChild(node, z);
        return node;
    }
    // Null when no guide is on screen.
    static std::shared_ptr<RookieView> overlay() { return testsupport::NodeSearch::inRunningScene<RookieView>(); }
    // The guide the overlay plays, by its current step's `rookie`.
    static Json playing() {
        // Without an overlay this is a null value, so a comparison with a guide's number fails
        // instead of crashing.
        const auto view = overlay();
        return view ? view->step.value("rookie", Json()) : Json();
    }
    // The ids in order of arrival. A save without `rookieId` still counts, as a null entry.
    std::vector<Json> saved() const {
        std::vector<Json> ids;
        for (const auto& request : game.requests())
            if (request.service == Rookie::kSaveService) ids.push_back(request.record.value("rookieId", Json()));
        return ids;
    }
    // Waits until enough saves have arrived, then a little longer so that a surplus one is caught
    // too. For an empty list the wait ends at once, and the extra 0.1 s is the whole check. The
    // list covers the entire test, so earlier saves must be named again.
    bool savedAre(const std::vector<Json>& ids) {
        until([&] { return saved().size() >= ids.size(); });
        clock.advance(0.1, 0.02);
        return saved() == ids;
    }
    // Taps the centre of the overlay's button through the real touch path. The overlay must be on
    // screen, since it is used without a check.
    void press(const char* outlet) {
        const auto button = overlay()->getNode(outlet);
        ASSERT_TRUE(button) << outlet;
        const auto size = button->getContentSize();
        finger.tap(button->convertToWorldSpace({size.width / 2, size.height / 2}));
        frame();
    }
    Json parked() const { return qz::MainController::getInstance()->rookie; }

    platform::TouchInjector finger;
};

TEST_F(RookieTest, StartRunsParksOrDoesNothing) {
    Rookie::start(0);
    qz::config().DEBUG_CLOSE_ROOKIE = true;
    Rookie::start(2);
    // Guide 2 shows within 0.7 s further down, so a full second without an overlay proves that
    // neither call started anything.
    clock.advance(1, 0.05);
    EXPECT_FALSE(overlay());
    EXPECT_FALSE(Rookie::running());
    qz::config().DEBUG_CLOSE_ROOKIE = false;

    Rookie::start(2);
    clock.advance(0.7, 0.05);
    EXPECT_TRUE(Rookie::running());
    EXPECT_EQ(playing(), 2);
    EXPECT_EQ(overlay()->getLocalZOrder(), ZOrderConfig::RookieView);
    // A guide is already running, so neither call may touch the overlay; there is one parking
    // place, and the last call holds it.
    Rookie::start(6);
    Rookie::start(7);  // the newer replaces the parked one
    EXPECT_EQ(parked(), 7);
    EXPECT_EQ(playing(), 2);
}

TEST_F(RookieTest, AGuideNamedDuringAFightStartsHalfASecondAfterTheCityReturns) {
    city(qz::FightView::FIGHT_SCENE_TAG);
    game.push("ROLE.callFromServer106", gameserver::PushFixtures::rookie(2));
    ASSERT_TRUE(until([&] { return parked() == 2; }));
    EXPECT_EQ(qz::RoleModels::curRole()->field("rookieId"), 2);
    EXPECT_FALSE(overlay());

    city();
    // The bare scene does not announce itself as the real city would, so the test raises the event
    // that takes the parked guide up.
    qz::app().trigger("MainScene_enter");
    clock.advance(0.45, 0.05);
    EXPECT_FALSE(Rookie::running());
    // 0.45 s was too early; 0.55 s is past the half second. Taking the guide up also empties the
    // parking place, before the overlay is shown.
    clock.advance(0.1, 0.05);
    EXPECT_TRUE(Rookie::running());
    EXPECT_EQ(parked(), 0);
    clock.advance(0.6, 0.05);
    EXPECT_EQ(playing(), 2);

    // Played to its end: the line, then the point on the top right corner.
    press("start_btn");
    clock.advance(0.31, 0.05);
    finger.tap({900, 590});
    clock.advance(0.21, 0.05);
    EXPECT_FALSE(overlay());
    EXPECT_FALSE(Rookie::running());
    EXPECT_TRUE(savedAre({2}));
}

// Each case asks for guide 5. Uncovered, it gives way to guide 6; only a visible layer at a
// covering order keeps guide 5. The spinner's layer and a hidden page do not count as covers.
TEST_F(RookieTest, AGuideWithoutMainUiMovesOnWhenNothingCoversTheCity) {
    struct Case {
        const char* what;
        int coverZ;  // a layer at this order (0: none)
        bool coverVisible;
        Json runs;
    };
    const std::vector<Case> cases = {
        {"nothing covers", 0, true, 6},
        {"the spinner's layer", ZOrderConfig::LoadingView, true, 6},
        {"a hidden page", ZOrderConfig::Create, false, 6},
        {"a popup at Mask", ZOrderConfig::Mask, true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        city();
        if (c.coverZ) layerAt(c.coverZ, c.coverVisible);
        // The server keeps the saves of the earlier cases, so each case is measured against the
        // count before it.
        const std::size_t before = saved().size();
        Rookie::start(5);
        clock.advance(0.5, 0.05);
        EXPECT_EQ(playing(), c.runs);
        press("back_btn");  // ends it at once and saves the guide that ran
        EXPECT_FALSE(overlay());
        EXPECT_FALSE(Rookie::running());
        ASSERT_TRUE(until([&] { return saved().size() == before + 1; }));
        EXPECT_EQ(saved().back(), c.runs);
    }
}

TEST_F(RookieTest, AGuideThatCannotRunShowsParksAndSavesNothing) {
    // The cover keeps start(8) on guide 8 itself, whose missing steps are an error thrown to the
    // caller. Uncovered, the same call would move on to guide 9.
    layerAt(ZOrderConfig::Mask);
    try {
        Rookie::start(8);
        ADD_FAILURE() << "no error";
    } catch (const qz::Error& e) {
        EXPECT_STREQ(e.what(), "rookie id:8  no setps! ");
    }
    city();
    Rookie::start(8);  // nothing covers: guide 9, which has no row
    EXPECT_TRUE(console.contains("rookie id: 9 not found"));
    Rookie::start(99);
    EXPECT_TRUE(console.contains("rookie id: 99 not found"));
    clock.advance(1, 0.05);
    EXPECT_FALSE(overlay());
    EXPECT_FALSE(Rookie::running());
    // The failed starts must leave no trace: had one counted as running, the calls after it would
    // have been parked here.
    EXPECT_EQ(parked(), 0);
    EXPECT_TRUE(savedAre({}));
}

TEST(RookieGeometry, TheTargetIsMeasuredFromItsAnchorAndTheHandFindsRoom) {
    // This test has no fixture to start the client, and the anchors depend on the stage size, so
    // the display is loaded first.
    qz::display::load();
    ASSERT_EQ(qz::display::width(), 960);
    ASSERT_EQ(qz::display::height(), 640);
    const Json step = {
        {"vfx_place", "RIGHT_TOP"}, {"position_x", -100}, {"position_y", -80}, {"width", 80}, {"height", 60}};
    // RIGHT_TOP is (960, 640) on this stage; adding (-100, -80) gives the rectangle's lower left
    // corner, (860, 560).
    const Rect rect = RookieView::targetRect(step);
    EXPECT_EQ(rect.origin, Vec2(860, 560));
    EXPECT_EQ(rect.size, platform::Size(80, 60));
    // The hand stands 10 left of the rectangle at half its height: 860 - 10 = 850 and 560 + 30 =
    // 590. Mirrored, it stands 10 past the right edge: 20 + 80 + 10 = 110.
    const auto right = RookieView::handPlace(rect, 64);
    EXPECT_EQ(right.point, Vec2(850, 590));
    EXPECT_FALSE(right.mirrored);
    // Near the left edge the hand has no room on the left: right of the rectangle, mirrored.
    const auto left = RookieView::handPlace({20, 300, 80, 60}, 64);
    EXPECT_EQ(left.point, Vec2(110, 330));
    EXPECT_TRUE(left.mirrored);
}

TEST_F(RookieTest, OnlyATapInsideTheSettledFramePassesOneTapToTheControlBeneath) {
    // The control the guide points at: RIGHT_TOP (-100, -80), 80 x 60.
    auto control = platform::Node::create();
    control->setContentSize({80, 60});
    control->setPosition(860, 560);
    // A node at Main does not cover the city: start(5) below still moves on to guide 6.
    platform::Director::shared().getRunningScene()->addChild(control, ZOrderConfig::Main);
    std::vector<Vec2> taps;
    std::vector<std::uint64_t> marks;
    qz::NodeExt(control).makeTap([&](const platform::Touch* touch) {
        taps.push_back(touch->getLocation());
        marks.push_back(touch->getMark());
    });

    Rookie::start(5);  // nothing covers: guide 6, a pointing step, then a line
    clock.advance(0.41, 0.01);
    const auto view = overlay();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->step.value("id", 0), 601);
    EXPECT_TRUE(view->hand->isVisible());
    EXPECT_EQ(view->hand->getPosition(), Vec2(850, 590));

    finger.tap({870, 570});  // the frame is still shrinking
    finger.tap({100, 100});  // outside
    EXPECT_TRUE(taps.empty());
    // 0.71 s after the start the frame has settled and the target is set; from here a tap inside
    // the rectangle counts.
    clock.advance(0.3, 0.01);
    ASSERT_TRUE(view->target);
    finger.tap({100, 100});
    EXPECT_TRUE(taps.empty());

    finger.tap({870, 570});
    // The tap at (870, 570) reaches the control at the rectangle's centre, (860 + 40, 560 + 30),
    // and carries a mark other than 0.
    ASSERT_EQ(taps, (std::vector<Vec2>{{900, 590}}));
    EXPECT_NE(marks[0], 0u);
    EXPECT_FALSE(view->hand->isVisible());
    EXPECT_FALSE(view->frame);
    finger.tap({870, 570});  // the player's next touch stays blocked
    EXPECT_EQ(taps.size(), 1u);

    // The next step has `time` 0.5: it shows 0.6 s after the tap.
    clock.advance(0.55, 0.01);
    EXPECT_EQ(view->step.value("id", 0), 601);
    clock.advance(0.06, 0.01);
    EXPECT_EQ(view->step.value("id", 0), 602);
    EXPECT_EQ(view->getNode<platform::Label>("dialog_txt")->getString(), "做得好！");
    press("start_btn");
    EXPECT_FALSE(overlay());
    EXPECT_TRUE(savedAre({6}));
}

TEST_F(RookieTest, BackHomeClosesOnlyTheFeatureLayersAndScaleSideScrollsTheCity) {
    const auto page = layerAt(ZOrderConfig::Create);
    const auto mask = layerAt(ZOrderConfig::Mask);
    const auto spinner = layerAt(ZOrderConfig::LoadingView);
    const auto bulletin = layerAt(ZOrderConfig::Bulletin);
    const auto netOff = layerAt(ZOrderConfig::NetOffDialog);
    Rookie::start(2);  // `main_ui`: it runs over the open pages
    clock.advance(0.61, 0.05);
    ASSERT_EQ(playing(), 2);
    press("start_btn");
    // Both nodes are held by this test, so a null parent means they were taken off the scene. The
    // guide's own overlay has to survive the same sweep.
    EXPECT_FALSE(page->getParent());
    EXPECT_FALSE(mask->getParent());
    EXPECT_TRUE(spinner->getParent() && bulletin->getParent() && netOff->getParent());
    EXPECT_TRUE(overlay());
    // No real city is behind the bare scene, so the log line is the evidence that the overlay
    // asked for the call.
    EXPECT_TRUE(console.contains("MainScene.hideBtnMenus is not available yet"));
    EXPECT_EQ(overlay()->step.value("id", 0), 202);
    press("back_btn");

    // The first Mask layer was removed by guide 2, so guide 5 needs a new cover to run as itself.
    layerAt(ZOrderConfig::Mask);
    Rookie::start(5);  // covered: guide 5 itself, whose line scrolls the city to its right end
    clock.advance(0.31, 0.05);
    press("start_btn");
    EXPECT_TRUE(console.contains("MainScene.scrollToRight is not available yet"));
    EXPECT_FALSE(overlay());
    EXPECT_TRUE(savedAre({2, 5}));
}

TEST_F(RookieTest, AGuideEndingInADungeonFightIsSavedAtTheNextWin) {
    layerAt(ZOrderConfig::Mask);
    Rookie::start(7);
    clock.advance(0.21, 0.05);
    ASSERT_EQ(playing(), 7);
    // Closing the overlay ends what the player sees but not the guide: it goes on counting as
    // running, so guide 2 is parked and nothing is saved yet.
    press("back_btn");
    EXPECT_FALSE(overlay());
    EXPECT_TRUE(Rookie::running());  // until the fight is won
    Rookie::start(2);
    EXPECT_EQ(parked(), 2);
    EXPECT_TRUE(savedAre({}));

    qz::app().trigger("on_pve_win");
    EXPECT_FALSE(Rookie::running());
    // A second win finds no guide waiting. The list still holding a single 7 shows that it sent
    // nothing.
    qz::app().trigger("on_pve_win");
    EXPECT_TRUE(savedAre({7}));

    // The soft restart's stop forgets a save still waiting.
    Rookie::start(7);
    Rookie::reset();
    qz::app().trigger("on_pve_win");
    EXPECT_TRUE(savedAre({7}));
}

}  // namespace
