/*
 * Checks the fight's map views, its two overlay animations and the wave entry by stepping a
 * virtual clock and comparing positions, rotations, opacities and logged times. FightMapTest
 * supplies the scene, a private content directory and the run() and now() pair that the tests use
 * for time. WaveEntryTest adds to it the stage that FightWaveEntry calls back, with the two armies
 * standing on it. Stage and fighters append to one log in call order, so comparing that log checks
 * both the times and the order of events across them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "lib/Display.h"
#include "lib/NodeExt.h"
#include "platform/FileUtils.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Sprite.h"
#include "platform/scene/SpriteFrameCache.h"
#include "platform/scene/TextureCache.h"
#include "platform/touch/TouchInjector.h"
#include "support/SceneTest.h"
#include "views/fight/FightBossAnim.h"
#include "views/fight/FightMapJinView.h"
#include "views/fight/FightMapView.h"
#include "views/fight/FightStartAnim.h"
#include "views/fight/FightWaveEntry.h"

using namespace qz;
using namespace qz::fight;

namespace {

// Builds only a PNG's signature and IHDR chunk, with a zero checksum and no pixel data after it.
// That serves a reader which takes the size from the header, but not one that verifies checksums
// or decodes the image. The 13 is the chunk's data length: 4 bytes of width, 4 of height and the 5
// that follow.
std::string pngHeader(unsigned w, unsigned h) {
    // PNG stores its integers most significant byte first, so a width of 100 becomes 00 00 00 64
    // in hex.
    auto be32 = [](unsigned v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    // The explicit lengths matter: built from the bare literal, the five-byte string would end at
    // its first zero byte and the chunk would come out short.
    return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(w) + be32(h) +
           std::string("\x08\x06\x00\x00\x00", 5) + be32(0);
}

// One frame (1/64 s, exact in binary). A delay started inside a frame may end a frame early, so
// times are checked to within a frame per delay of the chain, and logged to a tenth.
constexpr double kFrame = 1.0 / 64;

// What the battle view's pause does to its map layers: the node and everything under it.
void pauseTree(platform::Node& node) {
    node.pause();
    // Goes down to every depth, so a map nested in a layer is held along with the layer. Nodes
    // added after the call are not reached.
    for (const auto& child : node.getChildren()) pauseTree(*child);
}

// Common ground for the tests here: it points the shared file lookup at a temporary directory
// first and puts the shared state back afterwards.
class FightMapTest : public testsupport::SceneTest {
protected:
    FightMapTest() {
        // The process id and the test's name keep tests that run side by side from writing into
        // each other's directory.
        dir =
            std::filesystem::temp_directory_path() / ("qz_fightmap_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir / "res/fight");
        // Must be read before the paths are replaced below, since the destructor restores from it.
        saved = platform::FileUtils::shared().getSearchPaths();
        // The committed content is found from the checkout, as the client finds it.
        platform::FileUtils::shared().setSearchPaths({dir.string() + "/", "", "res/"});
        // Times are counted from here, so now() starts at 0 whatever the clock already shows.
        start = clock.nowMs();
    }
    // The search paths and both caches are shared by the whole process. Without this a later test
    // could still find frames from this test's sheets, or look for files in a directory that no
    // longer exists.
    ~FightMapTest() override {
        platform::FileUtils::shared().setSearchPaths(saved);
        platform::SpriteFrameCache::shared().removeSpriteFrames();
        platform::TextureCache::shared().removeAllTextures();
        std::filesystem::remove_all(dir);
    }
    // Seconds since the fixture was built; the clock itself counts milliseconds.
    double now() const { return (clock.nowMs() - start) / 1000; }
    // Advances in steps of one frame, so callbacks that fall inside the span see the time of their
    // own frame and not that of the end.
    void run(double seconds) { clock.advance(seconds, kFrame); }

    std::filesystem::path dir;
    std::vector<std::string> saved;
    double start = 0;
};

TEST_F(FightMapTest, TheCommittedSceneBuildsNineSpokedRingsAndTheStrip) {
    auto map = FightMapView::create();
    auto jin = FightMapJinView::create();
    // A problem with loading shows up as console text, not as a failed call, so the text is
    // searched and printed when the check fails.
    EXPECT_EQ(console.text().find("[ERR]"), std::string::npos) << console.text();
    // Frames 2, 3, 4 at z-orders 4, 3, 2 in the far view, frame 1 at 5 in the near one.
    const std::vector<std::tuple<platform::Node*, int, std::string>> rings = {
        {map->ring(2), 4, "fight_01_2.png"},
        {map->ring(3), 3, "fight_01_3.png"},
        {map->ring(4), 2, "fight_01_4.png"},
        {jin->ring(), 5, "fight_01_1.png"},
    };
    const auto& frames = platform::SpriteFrameCache::shared();
    for (const auto& [ring, z, frame] : rings) {
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(ring->getLocalZOrder(), z) << frame;
        EXPECT_EQ(ring->getContentSize(), platform::Size(5000, 5000));
        EXPECT_EQ(ring->getAnchorPoint(), platform::Vec2(0.5, 0.5));
        EXPECT_EQ(ring->getPosition(), platform::Vec2(display::cx(), -1784));
        const auto& spokes = ring->getChildren();
        // Has to be an ASSERT, as the loop below relies on the number: nine spokes at 40 degrees
        // close the full circle, from 0 for the first to 320 for the last.
        ASSERT_EQ(spokes.size(), 9u);
        for (std::size_t i = 0; i < spokes.size(); ++i) {
            auto* spoke = dynamic_cast<platform::Sprite*>(spokes[i].get());
            ASSERT_NE(spoke, nullptr);
            EXPECT_EQ(spoke->getRotation(), 40.0 * double(i));
            // Each spoke is held by the middle of its bottom edge at the centre of the 5000 by
            // 5000 ring, so its rotation fans it outwards like the spoke of a wheel.
            EXPECT_EQ(spoke->getAnchorPoint(), platform::Vec2(0.5, 0));
            EXPECT_EQ(spoke->getPosition(), platform::Vec2(2500, 2500));
            EXPECT_TRUE(spoke->isFrameDisplayed(frames.getSpriteFrameByName(frame))) << frame;
        }
    }
    platform::Node* strip = map->strip();
    EXPECT_EQ(strip->getLocalZOrder(), 1);
    EXPECT_EQ(strip->getChildren().size(), 5u);
    // The width is the plain sum of five copies of 400; the overlap between the copies is not
    // taken off.
    EXPECT_EQ(strip->getContentSize().width, 5 * 400);
    EXPECT_EQ(strip->getAnchorPoint(), platform::Vec2(0.5, 0));
    EXPECT_EQ(strip->getPosition(), platform::Vec2(display::cx(), 0));
}

TEST_F(FightMapTest, StripCopiesOverlapByOneAndAHalfPointsEach) {
    // Scene 2: a sheet whose strip frame is 100 wide, and the sheet number 2 that is read too.
    std::ofstream(dir / "res/fight/02-1.png", std::ios::binary) << pngHeader(100, 50);
    std::ofstream(dir / "res/fight/02-1.plist")
        << R"({"format": "qz-sheet", "version": 1, "image": "02-1.png",)"
           R"( "frames": [{"name": "fight_02_5.png", "rect": [0, 0, 100, 50]}]})";
    std::ofstream(dir / "res/fight/02-2.png", std::ios::binary) << pngHeader(10, 10);
    std::ofstream(dir / "res/fight/02-2.plist")
        << R"({"format": "qz-sheet", "version": 1, "image": "02-2.png",)"
           R"( "frames": [{"name": "fight_02_2.png", "rect": [0, 0, 10, 10]}]})";
    // The streams above are temporaries that close at the end of their own statements, so the
    // files are complete on disk by the time the view reads them.
    auto map = FightMapView::create({{"scene_id", 2}});
    // Frame 2 is listed only in the second sheet, so finding it proves that this sheet was loaded
    // as well.
    EXPECT_TRUE(platform::SpriteFrameCache::shared().hasSpriteFrame("fight_02_2.png"));
    std::vector<double> xs;
    for (const auto& copy : map->strip()->getChildren()) xs.push_back(copy->getPosition().x);
    // Each copy lies 100 - 1.5 = 98.5 after the one before, starting at -1.5: -1.5 + 98.5 = 97,
    // then 195.5 and so on. Halves are exact in binary, so the doubles can be compared for
    // equality.
    EXPECT_EQ(xs, (std::vector<double>{-1.5, 97, 195.5, 294, 392.5}));
    // Again 5 * 100, although the last copy ends at 392.5 + 100 = 492.5.
    EXPECT_EQ(map->strip()->getContentSize(), platform::Size(500, 50));
}

TEST_F(FightMapTest, MoveTurnsTheRingsCounterClockwiseAtTheirRatesAndCallsDoneAfterIt) {
    struct Case {
        Json options;
        double ring2, ring3, ring4, jin;
    };
    // In the second case 50 degrees in 10 s is 5 a second, or 25 over the 5 s move, and the rings
    // turn by 1.1, 0.8, 0.5 and 2.5 times that. The same factors fit the first case, without
    // options, at a base turn of 15 degrees.
    const std::vector<Case> cases = {
        {Json::object(), 16.5, 12, 7.5, 37.5},
        {{{"rotation_angle", 50}, {"rotation_time", 10}}, 27.5, 20, 12.5, 62.5},
    };
    for (const auto& c : cases) {
        auto map = FightMapView::create(c.options);
        auto jin = FightMapJinView::create(c.options);
        scene->addChild(map);
        scene->addChild(jin);
        bool done = false;
        map->move(5, [&] { done = true; });
        jin->move(5);
        run(2.5);
        // Half way: half the turn, counter-clockwise (negative on the platform).
        EXPECT_NEAR(map->ring(2)->getRotation(), -c.ring2 / 2, 1e-6);
        // Stops one frame before the end, so the two checks of the flag pin the callback to the
        // very frame in which the 5 s are up.
        run(2.5 - kFrame);
        EXPECT_FALSE(done);
        run(kFrame);
        EXPECT_TRUE(done);
        EXPECT_NEAR(map->ring(2)->getRotation(), -c.ring2, 1e-6);
        EXPECT_NEAR(map->ring(3)->getRotation(), -c.ring3, 1e-6);
        EXPECT_NEAR(map->ring(4)->getRotation(), -c.ring4, 1e-6);
        EXPECT_NEAR(jin->ring()->getRotation(), -c.jin, 1e-6);
        // The strip slides 90 to the left in both cases; the rotation options do not touch it.
        EXPECT_NEAR(map->strip()->getPosition().x, display::cx() - 90, 1e-6);
        // The scene is shared by the cases, so each one takes its views out before the next adds
        // its own.
        map->removeFromParent();
        jin->removeFromParent();
    }
}

TEST_F(FightMapTest, OverlaysSwallowTapsAndGoAtTheirTimesWhileTheFightIsPaused) {
    // The battle's map layer, paused as the fight's pause holds it.
    auto mapLayer = platform::Node::create();
    scene->addChild(mapLayer);
    auto map = FightMapView::create();
    mapLayer->addChild(map);
    bool mapDone = false;
    // Started before the pause and only 1 s long, it would finish well inside the 2 s run below.
    // That it does not is what shows the pause holding.
    map->move(1, [&] { mapDone = true; });
    pauseTree(*mapLayer);

    int taps = 0;
    auto below = platform::Node::create();
    NodeExt::extend(below);
    below->setContentSize(display::size());
    scene->addChild(below);
    // A tap target of full screen size that lies under the overlays, because they are added to the
    // scene after it.
    NodeExt(*below).makeTap([&] { ++taps; });

    double startGone = -1, bossGone = -1;
    // Counted after the target was added and before the overlays, so the difference is the
    // overlays alone.
    const std::size_t before = scene->getChildren().size();
    FightStartAnim([&] { startGone = now(); });
    auto boss = FightBossAnim([&] { bossGone = now(); });
    ASSERT_NE(boss, nullptr);
    // The overlay hangs on the scene itself and not on the paused map layer, which is why its
    // animation can run on while the layer stands still.
    EXPECT_EQ(boss->getParent(), scene.get());
    EXPECT_EQ(scene->getChildren().size(), before + 2);
    // Both overlays cover this point. The same tap is repeated once they are gone and must then
    // reach the target, so the zero here is not due to a tap that misses.
    platform::TouchInjector().tap({480, 320});
    EXPECT_EQ(taps, 0);

    // Long enough for both overlays to end, the start sign at 0.7 s and the boss warning at 1.5 s.
    run(2);
    EXPECT_NEAR(startGone, 0.7, kFrame);
    EXPECT_NEAR(bossGone, 1.5, kFrame);
    EXPECT_EQ(scene->getChildren().size(), before);
    EXPECT_FALSE(mapDone);
    EXPECT_EQ(map->ring(2)->getRotation(), 0);
    platform::TouchInjector().tap({480, 320});
    EXPECT_EQ(taps, 1);
}

TEST_F(FightMapTest, TheStartSignShowsItsPartsInTurn) {
    FightStartAnim({});
    // The newest child of the scene is the overlay just made. The pointers to it and its parts are
    // copies that share ownership, so they stay valid when the overlay leaves the scene.
    auto overlay = scene->getChildren().back();
    ASSERT_EQ(overlay->getChildren().size(), 3u);
    auto a = overlay->getChildren()[0], b = overlay->getChildren()[1], c = overlay->getChildren()[2];
    EXPECT_EQ(overlay->getContentSize(), display::size());
    EXPECT_EQ(a->getPosition(), platform::Vec2(display::cx(), display::cy()));
    // The first part is fully shown by now, while the second is still transparent and the third
    // still hidden.
    run(0.15);
    EXPECT_EQ(a->getOpacity(), 255);
    EXPECT_EQ(b->getOpacity(), 0);
    EXPECT_FALSE(c->isVisible());
    // The extra frame allows for the step from one part to the next, so that the third part has
    // just appeared, still near its large starting scale.
    run(0.15 + kFrame);
    EXPECT_EQ(b->getOpacity(), 255);
    EXPECT_TRUE(c->isVisible());
    EXPECT_GT(c->getScale(), 2.5);
    // Brings the total to about one frame short of 0.7 s, when the overlay goes. The third part
    // has shrunk almost to its natural size, hence the loose tolerance.
    run(0.4 - 2 * kFrame);
    EXPECT_NEAR(c->getScale(), 1, 0.05);
}

TEST_F(FightMapTest, TheBossWarningSlidesItsStripsApartAndBlinks) {
    auto overlay = FightBossAnim();
    ASSERT_EQ(overlay->getChildren().size(), 3u);
    auto* top = dynamic_cast<platform::Sprite*>(overlay->getChildren()[0].get());
    auto* bottom = dynamic_cast<platform::Sprite*>(overlay->getChildren()[1].get());
    auto sign = overlay->getChildren()[2];
    ASSERT_TRUE(top && bottom);
    // With repeat wrap the texture tiles across the strip's width of 2560 instead of being
    // stretched.
    EXPECT_TRUE(top->isRepeatWrap());
    EXPECT_EQ(top->getContentSize(), platform::Size(2560, 128));
    // Each strip is held by its own corner of the screen, the upper one top left and the lower one
    // bottom right, so the x positions below are measured from opposite edges.
    EXPECT_EQ(top->getAnchorPoint(), platform::Vec2(0, 1));
    EXPECT_EQ(top->getPosition(), platform::Vec2(0, display::height()));
    EXPECT_EQ(bottom->getAnchorPoint(), platform::Vec2(1, 0));
    EXPECT_EQ(bottom->getPosition(), platform::Vec2(display::width(), 0));
    run(0.5);
    // In half a second the upper strip has gone 200 to the left and the lower one 200 to the
    // right.
    EXPECT_NEAR(top->getPosition().x, -200, 1e-6);
    EXPECT_NEAR(bottom->getPosition().x, display::width() + 200, 1e-6);
    EXPECT_EQ(sign->getOpacity(), 0);
    run(0.5);
    // The sign was transparent half a second ago and is opaque now, which is the blink seen at two
    // of its moments.
    EXPECT_EQ(sign->getOpacity(), 255);
}

// A fighter that logs what it plays; "Stage" runs for its length on the fighter's own node.
class EntryFighter : public FightEntryFighter {
public:
    // Keeps a reference to the log, which has to outlive the fighter.
    EntryFighter(std::vector<std::string>& log, std::function<double()> now, bool boss, long npc, double stage)
        : log_(log), now_(std::move(now)), boss_(boss), npc_(npc), stage_(stage) {
        node_ = platform::Node::create();
        NodeExt::extend(node_);
    }
    platform::Node& node() override { return *node_; }
    bool isBoss() const override { return boss_; }
    long npcId() const override { return npc_; }
    // Any animation but "Stage" has no length, so its completion is reported at once.
    double animationDuration(const std::string& name) const override { return name == "Stage" ? stage_ : 0; }
    // Notes the name and writes the log before it reports completion, so whatever the callback
    // logs comes after. With a length of 0 the callback runs before play() returns; a 1.5 s
    // "Stage" calls it through a delay on the fighter's node.
    void play(const std::string& name, std::function<void()> done) override {
        current = name;
        if (name == "Stage") log_.push_back(at() + " Stage");
        // Only the boss's stand is logged; the other fighters are checked through the name they
        // last played.
        if (name == "Stand" && boss_) log_.push_back(at() + " boss Stand");
        const double length = animationDuration(name);
        if (!done) return;
        if (length <= 0) return done();
        NodeExt(*node_).performWithDelay(std::move(done), length);
    }
    void setBarsVisible(bool visible) override { log_.push_back(at() + (visible ? " bars" : " no bars")); }

    platform::NodePtr node_;
    std::string current;

private:
    // Rounding to a tenth hides a delay that is off by a frame: 3.016 s still prints as 3.0.
    std::string at() const {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", now_());
        return text;
    }
    std::vector<std::string>& log_;
    std::function<double()> now_;
    bool boss_;
    long npc_;
    double stage_;
};

// Is both the fixture and the stage handed to FightWaveEntry, so the entry's calls land directly
// in the log that the tests read. The far map, the near map and the fighters each have a layer of
// their own under one view.
class WaveEntryTest : public FightMapTest, public FightEntryStage {
protected:
    WaveEntryTest() {
        view = platform::Node::create();
        scene->addChild(view);
        mapLayer1 = platform::Node::create();
        mapLayer2 = platform::Node::create();
        fightLayer = platform::Node::create();
        view->addChild(mapLayer1);
        view->addChild(mapLayer2);
        view->addChild(fightLayer);
        map = FightMapView::create();
        jin = FightMapJinView::create();
        mapLayer1->addChild(map);
        mapLayer2->addChild(jin);
    }
    // The slot is where the fighter ends up; an entry moves the enemies off screen first and walks
    // them back to it.
    void addFighter(bool right, platform::Vec2 slot, bool boss = false, long npc = 0, double stage = 0) {
        auto f = std::make_unique<EntryFighter>(
            log, [this] { return now(); }, boss, npc, stage);
        f->node_->setPosition(slot);
        fightLayer->addChild(f->node_);
        (right ? right_ : left_).push_back(std::move(f));
    }
    std::string at() const {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", now());
        return text;
    }

    platform::Node& delayLayer() override { return *mapLayer1; }
    FightMapView* mapView() override { return map.get(); }
    FightMapJinView* mapJinView() override { return jin.get(); }
    std::vector<FightEntryFighter*> leftArmy() override { return list(left_); }
    std::vector<FightEntryFighter*> rightArmy() override { return list(right_); }
    // The slot from which the formation is measured. An enemy at (700, 180) is off by (100, 40)
    // and keeps that offset while it waits off screen.
    platform::Vec2 firstEnemySlot() override { return {600, 140}; }
    void emptyEnergyBar() override { log.push_back(at() + " empty bar"); }
    void showUI() override { log.push_back(at() + " show UI"); }
    void onFairyEnergyChange(double energy) override { log.push_back(at() + " energy " + std::to_string(int(energy))); }
    void shakeScreen() override { log.push_back(at() + " shake"); }
    void playSound(const std::string& name) override { log.push_back(at() + " sound " + name); }
    void fireAppEvent(const std::string& name) override { log.push_back(at() + " " + name); }

    // Hands out plain pointers while the fixture keeps ownership. They survive further calls of
    // addFighter, since each fighter is allocated on its own, but not the clearing of a side.
    static std::vector<FightEntryFighter*> list(const std::vector<std::unique_ptr<EntryFighter>>& side) {
        std::vector<FightEntryFighter*> out;
        for (const auto& f : side) out.push_back(f.get());
        return out;
    }
    EntryFighter& enemy(std::size_t i) { return *right_[i]; }
    EntryFighter& own(std::size_t i) { return *left_[i]; }

    platform::NodePtr view, mapLayer1, mapLayer2, fightLayer;
    std::shared_ptr<FightMapView> map;
    std::shared_ptr<FightMapJinView> jin;
    std::vector<std::unique_ptr<EntryFighter>> left_, right_;
    std::vector<std::string> log;
};

TEST_F(WaveEntryTest, MoveFiveWalksTheEnemiesInAndTheBossEntersBeforeTheStartSign) {
    addFighter(false, {200, 140});
    addFighter(true, {600, 140});
    addFighter(true, {700, 180});
    // This id is the one that brings the "dragonfly" sound, and the 1.5 s "Stage" delays the end
    // of the entry.
    addFighter(true, {800, 140}, true, FightWaveEntry::kDragonflyNpc, 1.5);
    FightWaveEntry entry(*this);
    double done = -1;
    entry.move(5, [&] { done = now(); });

    // At once: the event, the empty bar, everyone walking, the boss hidden, icons greyed.
    EXPECT_EQ(log, (std::vector<std::string>{"0.0 fight_map_move_start", "0.0 empty bar", "0.0 energy 0"}));
    EXPECT_EQ(own(0).current, "Move");
    EXPECT_EQ(enemy(0).current, "Move");
    EXPECT_FALSE(enemy(2).node().isVisible());
    // The formation waits off screen, whole: npc_pos_1's fighter at (1.2 w, 0.22 h).
    const platform::Vec2 off{1.2 * display::width(), 0.22 * display::height()};
    EXPECT_EQ(enemy(0).node().getPosition(), off);
    EXPECT_EQ(enemy(1).node().getPosition(), off + platform::Vec2(100, 40));
    EXPECT_EQ(own(0).node().getPosition(), platform::Vec2(200, 140));
    // The boss warning comes 0.2 s in.
    const std::size_t overlays = scene->getChildren().size();
    run(0.2 + kFrame);
    EXPECT_EQ(scene->getChildren().size(), overlays + 1);

    // Together with the run above this stops one frame short of 3 s, to show that the enemies have
    // not been announced early.
    run(3 - 0.2 - 2 * kFrame);
    EXPECT_EQ(log.back(), "0.0 energy 0");
    run(kFrame);
    EXPECT_EQ(log.back(), "3.0 fight_npc_show");
    run(1);
    // Half way through its 2 s walk.
    EXPECT_NEAR(enemy(0).node().getPosition().x, (off.x + 600) / 2, 1e-6);
    run(1);
    EXPECT_EQ(enemy(0).node().getPosition(), platform::Vec2(600, 140));
    EXPECT_EQ(enemy(1).node().getPosition(), platform::Vec2(700, 180));
    EXPECT_EQ(own(0).current, "Stand");
    EXPECT_TRUE(enemy(2).node().isVisible());
    EXPECT_EQ(enemy(2).current, "Stage");

    // Runs to 8 s, past the end of "Stage" at 6.5 s and the start sign's end at about 7.4 s.
    run(3);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "0.0 fight_map_move_start",
                       "0.0 empty bar",
                       "0.0 energy 0",
                       "3.0 fight_npc_show",
                       "5.0 boss Stand",  // every fighter stands on arrival, the hidden boss too
                       "5.0 sound dragonfly",
                       "5.0 no bars",
                       "5.0 Stage",
                       "6.0 shake",  // 0.5 s before the 1.5 s "Stage" ends
                       "6.5 bars",
                       "6.5 boss Stand",
                       "6.5 show UI",
                       "6.5 fight_map_move_end",
                   }));
    // The start overlay 0.2 s after, gone 0.7 s later.
    EXPECT_NEAR(done, 6.5 + 0.9, 3 * kFrame);
}

TEST_F(WaveEntryTest, WithoutAStageTheFightStartsAtOnceAfterTheWalkAndNothingShakes) {
    struct Case {
        bool boss;
        long npc;
    };
    // Neither case has a "Stage" animation, one for want of a boss and the other because its boss
    // has one of length 0.
    for (const Case c : {Case{false, 0}, Case{true, 17}}) {
        log.clear();
        // Clearing the side drops only the fighters' own hold on their nodes. The layer keeps its
        // children, so the nodes have to be taken out first.
        for (auto& f : right_) f->node_->removeFromParent();
        right_.clear();
        addFighter(true, {600, 140}, c.boss, c.npc, 0);
        FightWaveEntry entry(*this);
        double done = -1;
        // The clock runs on from case to case, so the duration is taken from here and not from the
        // start of the test.
        const double begin = now();
        const std::size_t overlays = scene->getChildren().size();
        entry.move(5, [&] { done = now(); });
        run(0.2 + kFrame);
        // A warning only for a boss.
        EXPECT_EQ(scene->getChildren().size(), overlays + (c.boss ? 1 : 0));
        run(7);
        // The 5 s move, 0.2 s until the start sign and 0.7 s until it is gone, with a frame
        // allowed for each delay in the chain.
        EXPECT_NEAR(done - begin, 5 + 0.9, 3 * kFrame);
        for (const auto& line : log) {
            EXPECT_EQ(line.find("shake"), std::string::npos) << line;
            EXPECT_EQ(line.find("sound"), std::string::npos) << line;
        }
        // A boss is hidden at the beginning, so this also covers its being shown again when there
        // is no "Stage" to play.
        EXPECT_TRUE(enemy(0).node().isVisible());
        // Matched by its ending, because each line begins with a time that differs between the
        // cases.
        EXPECT_NE(std::find_if(log.begin(), log.end(),
                               [](const std::string& l) { return l.ends_with("fight_map_move_end"); }),
                  log.end());
    }
}

}  // namespace
