/*
 * Plays small skeletons and compares poses, notices, drawing and data ownership with values worked
 * out by hand. A document built in code goes through the loader into an armature, which is then
 * advanced either directly or by the shared WorldClock as the test clock moves; a listener writes
 * down what it hears and when. The clock, scheduler, caches and factory are shared by the whole
 * process, so the tests have to put back what they change.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/FileUtils.h"
#include "platform/Json.h"
#include "platform/Scheduler.h"
#include "platform/actions/Easing.h"
#include "platform/scene/NullRenderer.h"
#include "platform/scene/SpriteFrame.h"
#include "platform/scene/SpriteFrameCache.h"
#include "platform/scene/TextureCache.h"
#include "platform/skeleton/Armature.h"
#include "platform/skeleton/SkeletonError.h"
#include "platform/skeleton/SkeletonFactory.h"
#include "platform/skeleton/SkeletonLoader.h"
#include "platform/skeleton/WorldClock.h"
#include "support/ClientTest.h"

using namespace platform;

namespace {

constexpr double kDegree = std::numbers::pi / 180;

// A root at (100, 50) turning 0 to 90 degrees over 0.5 s; a child "arm" 10 to its right, moving
// 20 up over the same time; the easing of both is the case's. Events "a" at 0.1 and "b" at 0.3.
SkeletonDataPtr twoBones(const std::string& easing, int loop = 2) {
    // The easing sits on the first key of each track and shapes the stretch up to the second. The
    // loop value is the number of runs, with 0 for the tests that must not come to an end. "Still"
    // has only a name and a duration, so the loader must accept an animation without tracks,
    // events or loop.
    Json doc = {
        {"format", "qz-skeleton"},
        {"version", 1},
        {"bones", {{{"name", "root"}, {"x", 100}, {"y", 50}}, {{"name", "arm"}, {"parent", "root"}, {"x", 10}}}},
        {"slots",
         {{{"name", "s"},
           {"bone", "arm"},
           {"attachment", "a"},
           {"attachments", {{{"name", "a"}, {"frame", "pose_a.png"}}}}}}},
        {"animations",
         {{{"name", "Swing"},
           {"duration", 0.5},
           {"loop", loop},
           {"bones",
            {{{"bone", "root"},
              {"rotate", {{{"time", 0}, {"angle", 0}, {"easing", easing}}, {{"time", 0.5}, {"angle", 90}}}}},
             {{"bone", "arm"},
              {"translate", {{{"time", 0}, {"y", 0}, {"easing", easing}}, {{"time", 0.5}, {"y", 20}}}}}}},
           {"events", {{{"time", 0.1}, {"name", "a"}}, {{"time", 0.3}, {"name", "b"}, {"value", "v"}}}}},
          {{"name", "Still"}, {"duration", 1}}}}};
    return SkeletonLoader::parse(doc.dump(), "anims/pose/skeleton.xml");
}

// One notice as listen() records it: "event b" for a frame event, the bare type for the others.
struct Heard {
    double at;  // seconds of wall time since the test began
    std::string what;
};

class SkeletonPlaybackTest : public testsupport::ClientTest {
protected:
    SkeletonPlaybackTest() {
        // The world clock outlives a test, so armatures or a stopped state left by an earlier one
        // would disturb this one.
        WorldClock::shared().reset();
        auto texture = TextureCache::shared().addTexture("pose.png", 32, 32);
        // Registered under the frame name that twoBones() gives its attachment. It must be there
        // before an armature is created, since frames are looked up at build.
        SpriteFrameCache::shared().addSpriteFrame(SpriteFrame::create(texture, Rect(0, 0, 16, 8)), "pose_a.png");
        start_ = clock.nowMs();
    }
    ~SkeletonPlaybackTest() override {
        // Clears the shared state again, so later tests do not start with these entries.
        WorldClock::shared().reset();
        SpriteFrameCache::shared().removeSpriteFrames();
        TextureCache::shared().removeAllTextures();
    }

    // Every notice of the armature, with the wall time it came at.
    void listen(Armature& armature) {
        armature.addListener([this](Armature&, const Armature::Notice& n) {
            // Indexed by the numeric value of NoticeType, so the order must follow the enum; a new
            // type needs its entry here.
            static const char* names[] = {"start", "event", "loopComplete", "complete"};
            std::string what = names[static_cast<int>(n.type)];
            if (n.type == Armature::NoticeType::FrameEvent) what += " " + n.name;
            // The clock counts in milliseconds, while the expected times are in seconds.
            heard.push_back({(clock.nowMs() - start_) / 1000, what});
        });
    }

    // In order of arrival. A test that plays more than once has to clear it between runs.
    std::vector<Heard> heard;

    // In milliseconds, read at the end of the constructor so that set-up does not count.
    double start_;
};

// Where the child bone must be: the root's rotation (clockwise) applied to the child's place.
Vec2 expectedArm(double progress) {
    // At progress 1 the angle is 90 degrees and y is 20, which gives (100 + 0 + 20, 50 - 10 + 0) =
    // (120, 40). At progress 0 it is (110, 50).
    const double angle = 90 * progress * kDegree;
    const double y = 20 * progress;
    return {100 + 10 * std::cos(angle) + y * std::sin(angle), 50 - 10 * std::sin(angle) + y * std::cos(angle)};
}

TEST_F(SkeletonPlaybackTest, ChildBoneFollowsItsParentLinearAndEased) {
    struct Case {
        const char* easing;
        double (*curve)(double);
    };
    // The curves are written out here rather than taken from Easing, so a mistake there cannot
    // cancel itself out.
    const Case cases[] = {{"linear", [](double t) { return t; }},
                          {"in", [](double t) { return t * t; }},
                          {"sineout", [](double t) { return std::sin(t * std::numbers::pi / 2); }}};
    for (const Case& c : cases) {
        // A single run, so the sample at 0.5 is the end of play and must show the last pose.
        auto armature = Armature::create(twoBones(c.easing, 1));
        ASSERT_TRUE(armature->gotoAndPlay("Swing"));
        for (const double t : {0.0, 0.25, 0.5}) {
            // The loop variable is a point in time but advance() takes a step, so each later
            // sample adds 0.25. The first one checks the pose right after gotoAndPlay.
            if (t > 0) armature->advance(0.25);
            const Vec2 at = armature->getBoneWorldPosition("arm");
            // Dividing by the duration turns time into progress: 0.25 s is 0.5, which "in" bends
            // to 0.25.
            const Vec2 want = expectedArm(c.curve(t / 0.5));
            EXPECT_NEAR(at.x, want.x, 1e-9) << c.easing << " at " << t;
            EXPECT_NEAR(at.y, want.y, 1e-9) << c.easing << " at " << t;
        }
    }
}

TEST_F(SkeletonPlaybackTest, PoseIsAFunctionOfTimeAlone) {
    auto stepped = Armature::create(twoBones("inout"));
    auto jumped = Armature::create(twoBones("inout"));
    stepped->gotoAndPlay("Swing");
    jumped->gotoAndPlay("Swing");
    // Seven steps of 0.05 make the same 0.35 as the single step below, up to rounding, hence the
    // small tolerance.
    for (int i = 0; i < 7; ++i) stepped->advance(0.05);
    jumped->advance(0.35);
    const Vec2 a = stepped->getBoneWorldPosition("arm"), b = jumped->getBoneWorldPosition("arm");
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
    // The first pose of gotoAndStop stays however the clock runs.
    jumped->gotoAndStop("Swing");
    jumped->advance(0.3);
    // The root at 100 is not yet turned and the arm lies 10 to its right.
    EXPECT_NEAR(jumped->getBoneWorldPosition("arm").x, 110, 1e-9);
    EXPECT_FALSE(jumped->isPlaying());
    // An unknown name is answered with false and leaves the current animation in place.
    EXPECT_FALSE(jumped->gotoAndPlay("Gone"));
    EXPECT_EQ(jumped->getCurrentAnimationName(), "Swing");
}

TEST_F(SkeletonPlaybackTest, LoopsTwiceWithEventsInOrderAndKeepsTheLastPose) {
    auto armature = Armature::create(twoBones("linear", 2));
    listen(*armature);
    WorldClock::shared().add(armature);
    WorldClock::shared().startTicking();
    armature->gotoAndPlay("Swing");
    // Two runs end at 1.0, so the last half second shows that nothing is heard after "complete".
    clock.advance(1.5, 0.01);

    // The first run ends with "loopComplete" and the last with "complete" alone, not with both.
    const std::vector<std::string> order = {"start",   "event a", "event b", "loopComplete",
                                            "event a", "event b", "complete"};
    // The start is heard on the first tick, 0.01, not inside gotoAndPlay. Events of the second run
    // come 0.5 later than in the first, so "a" is at 0.6.
    const std::vector<double> times = {0.01, 0.1, 0.3, 0.5, 0.6, 0.8, 1.0};
    ASSERT_EQ(heard.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(heard[i].what, order[i]) << i;
        EXPECT_NEAR(heard[i].at, times[i], 1e-6) << heard[i].what;
    }
    EXPECT_TRUE(armature->isComplete());
    const Vec2 end = armature->getBoneWorldPosition("arm");
    EXPECT_NEAR(end.x, expectedArm(1).x, 1e-9);
    EXPECT_NEAR(end.y, expectedArm(1).y, 1e-9);
    EXPECT_DOUBLE_EQ(armature->getAnimationDuration("Swing"), 0.5);
}

TEST_F(SkeletonPlaybackTest, ArmatureAndSchedulerTimeScalesBothHalveTheTimes) {
    for (const bool onScheduler : {false, true}) {
        // Both passes write to the same list, and the indices below count from the start of one
        // pass.
        heard.clear();
        auto armature = Armature::create(twoBones("linear", 2));
        listen(*armature);
        WorldClock::shared().add(armature);
        WorldClock::shared().startTicking();
        // The test clock runs on between the passes, so times are taken relative to this point.
        const double begin = (clock.nowMs() - start_) / 1000;
        if (onScheduler) {
            Scheduler::shared().setTimeScale(2);
        } else {
            armature->setTimeScale(2);
        }
        armature->gotoAndPlay("Swing");
        clock.advance(1, 0.01);
        // Restored before the assertion, because a failing ASSERT leaves the function and the
        // shared scheduler would stay at double speed.
        Scheduler::shared().setTimeScale(1);
        ASSERT_EQ(heard.size(), 7u) << onScheduler;
        // The first run ends at 0.5 of data time, which takes 0.25 s at double speed; the second
        // ends at 1.0, after 0.5 s.
        EXPECT_NEAR(heard[3].at - begin, 0.25, 1e-6) << "loop complete, scheduler " << onScheduler;
        EXPECT_NEAR(heard[6].at - begin, 0.5, 1e-6) << "complete, scheduler " << onScheduler;
        EXPECT_DOUBLE_EQ(armature->getAnimationDuration("Swing"), 0.5) << "duration stays in data time";
        WorldClock::shared().remove(armature.get());
    }
}

TEST_F(SkeletonPlaybackTest, StoppedClockMovesNothingAndLateComersWait) {
    auto first = Armature::create(twoBones("linear", 0));
    listen(*first);
    first->gotoAndPlay("Swing");
    WorldClock::shared().add(first);
    WorldClock::shared().startTicking();
    // Stopping comes after startTicking, so ticks still arrive but must not move the armatures,
    // whether added before or during the stop.
    WorldClock::shared().stop();
    auto late = Armature::create(twoBones("linear", 0));
    late->gotoAndPlay("Swing");
    WorldClock::shared().add(late);
    clock.advance(1, 0.01);
    // Not even "start" is heard, as that notice waits for the first advance too.
    EXPECT_TRUE(heard.empty());
    EXPECT_DOUBLE_EQ(first->getCurrentTime(), 0);
    EXPECT_DOUBLE_EQ(late->getCurrentTime(), 0);

    WorldClock::shared().play();
    clock.advance(0.2, 0.01);
    // Only the 0.2 s since play() count; the second spent stopped is not made up.
    EXPECT_NEAR(first->getCurrentTime(), 0.2, 1e-9);
    EXPECT_NEAR(late->getCurrentTime(), 0.2, 1e-9);
    // Held by the clock weakly: a freed armature drops out.
    late.reset();
    clock.advance(0.01, 0.01);
    EXPECT_EQ(WorldClock::shared().size(), 1u);
    // Ticking twice keeps one callback.
    WorldClock::shared().startTicking();
    clock.advance(0.1, 0.01);
    // 0.2 + 0.01 + 0.1 makes 0.31. A second callback would count the last 0.1 twice and give 0.41.
    EXPECT_NEAR(first->getCurrentTime(), 0.31, 1e-9);
}

TEST_F(SkeletonPlaybackTest, ListenerThatStopsOrReplaysEndsTheStep) {
    auto armature = Armature::create(twoBones("linear", 0));
    armature->addListener([](Armature& a, const Armature::Notice& n) {
        if (n.type == Armature::NoticeType::FrameEvent && n.name == "b") a.stop();
    });
    armature->gotoAndPlay("Swing");
    armature->advance(2);  // would pass many loops
    EXPECT_FALSE(armature->isPlaying());
    // The step is cut off at the event's own time, and the rest of the 2 s is dropped, not kept
    // for later.
    EXPECT_DOUBLE_EQ(armature->getCurrentTime(), 0.3);
    armature->play();
    // Goes on from 0.3 without reporting "b" again, as the listener would otherwise stop it at 0.3
    // once more.
    armature->advance(0.1);
    EXPECT_NEAR(armature->getCurrentTime(), 0.4, 1e-12);

    // A listener that disposes and frees its armature, on the clock, with its data gone too.
    auto doomed = Armature::create(twoBones("linear", 0));
    // Captures the test's own pointer by reference, so the reset inside drops that owner while the
    // notice is still being delivered. The clock's hold is weak, so advanceTime must cope with the
    // armature going away in mid-step.
    doomed->addListener([&doomed](Armature& a, const Armature::Notice& n) {
        if (n.type != Armature::NoticeType::FrameEvent) return;
        // Comes before the reset, since the reference may dangle once the pointer is released.
        a.dispose();
        doomed.reset();
    });
    doomed->gotoAndPlay("Swing");
    WorldClock::shared().add(doomed);
    WorldClock::shared().advanceTime(1);
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(WorldClock::shared().size(), 0u);
}

TEST_F(SkeletonPlaybackTest, DrawsEverySlotWithTheColourMultiplierOrAPlaceholder) {
    // Keeps the quads for inspection; all other drawing calls are left to NullRenderer.
    struct Recorder : NullRenderer {
        std::vector<DrawQuad> quads;
        void drawQuad(const DrawQuad& q) override { quads.push_back(q); }
    } renderer;
    auto armature = Armature::create(twoBones("linear"));
    armature->setColorMultiplier(1, 128 / 255.0, 0);
    armature->setColor({255, 255, 200});
    // Identity transform, full opacity and white add nothing, so the quad shows the armature's own
    // values.
    armature->visit(renderer, AffineTransform(), 255, Color3B::white());
    ASSERT_EQ(renderer.quads.size(), 1u);
    const DrawQuad& q = renderer.quads[0];
    EXPECT_EQ(q.texture, TextureCache::shared().getTextureForKey("pose.png").get());
    // Multiplier times colour, per channel: 1 * 255 = 255, 128/255 * 255 = 128 and 0 * 200 = 0.
    EXPECT_EQ(q.color, (Color3B{255, 128, 0}));
    EXPECT_NEAR(q.transform.apply({0, 0}).x, 110, 1e-9);  // the frame's centre on the arm

    // A frame the cache lacks: an error line at build, a named placeholder when drawn.
    SpriteFrameCache::shared().removeSpriteFrameByName("pose_a.png");
    auto missing = Armature::create(twoBones("linear"));
    EXPECT_TRUE(console.contains("[ERR]"));
    EXPECT_TRUE(console.contains("pose_a.png"));
    renderer.quads.clear();
    missing->visit(renderer, AffineTransform(), 255, Color3B::white());
    ASSERT_EQ(renderer.quads.size(), 1u);
    EXPECT_EQ(renderer.quads[0].texture, nullptr);
    EXPECT_EQ(renderer.quads[0].missingName, "pose_a.png");
    EXPECT_STREQ(missing->kindName(), "Armature");
}

TEST_F(SkeletonPlaybackTest, FactoryLoadsEachNameOnceAndArmaturesKeepTheirData) {
    auto& factory = SkeletonFactory::shared();
    // The factory is shared, and a name already loaded would make the first load below return old
    // data.
    factory.clear();
    const auto saved = FileUtils::shared().getSearchPaths();
    FileUtils::shared().setSearchPaths({"res/"});
    const auto data = factory.loadSkeleton("anims/hero_180101/skeleton.xml", "hero_180101");
    // The name is the key: a second load under it returns the same object whatever the path.
    EXPECT_EQ(factory.loadSkeleton("anims/elsewhere/skeleton.xml", "hero_180101"), data);  // not read again
    EXPECT_THROW(factory.loadSkeleton("anims/none/skeleton.xml", "none"), SkeletonError);
    // The search paths are shared as well, so they are put back once the loads are done.
    FileUtils::shared().setSearchPaths(saved);
    // The failed load must leave no entry behind under its name.
    EXPECT_FALSE(factory.hasSkeleton("none"));

    auto armature = factory.buildArmature("hero_180101");
    ASSERT_NE(armature, nullptr);
    EXPECT_TRUE(armature->hasAnimation("Stand"));
    EXPECT_TRUE(armature->hasAnimation("Attack"));
    // Drops only the factory's hold; the armature and the local pointer keep the data alive.
    factory.removeSkeleton("hero_180101");
    EXPECT_FALSE(factory.hasSkeleton("hero_180101"));
    EXPECT_EQ(armature->getData(), data);  // still whole
    // Building from an unknown name gives null and an error line, whereas loading a bad path
    // throws.
    EXPECT_EQ(factory.buildArmature("hero_180101"), nullptr);
    EXPECT_TRUE(console.contains("[ERR] SkeletonFactory: no skeleton loaded as hero_180101"));
    armature->dispose();
    EXPECT_TRUE(armature->isDisposed());
    // Only the local pointer is left, which shows that dispose() gave up the data although the
    // armature object still exists.
    EXPECT_EQ(data.use_count(), 1);
}

}  // namespace
