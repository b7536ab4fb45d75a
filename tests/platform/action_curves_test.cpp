/*
 * Checks the paths of jump, bezier and eased actions at points worked out by hand. Most tests run
 * an action on a node in a live scene, advance the test clock and read the node's position; the
 * ease formulas are also called directly, without frames. Points along the way allow a small
 * error, while some end points must match exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

#include "platform/actions/Actions.h"
#include "platform/scene/Director.h"
#include "support/ClientTest.h"

using namespace platform;

namespace {

struct ActionCurveTest : testsupport::ClientTest {
    // The director is shared by the whole process, so it is reset before it is tied to this test's
    // clock. The frame run here passes before any action exists and takes nothing from a test's
    // durations.
    ActionCurveTest() {
        director.reset();
        director.attachTo(clock);
        director.runWithScene(scene);
        clock.advance(1.0 / 60);
        scene->addChild(node);
    }
    // Runs before the members are destroyed, so the director lets go while scene and node still
    // exist.
    ~ActionCurveTest() override { director.reset(); }
    Director& director = Director::shared();
    ScenePtr scene = Scene::create();
    NodePtr node = Node::create();
};

TEST_F(ActionCurveTest, JumpRisesToItsPeakAndLandsOnTheEndPoint) {
    node->setPosition(10, 20);
    // Two hops of height 50 in one second. At 0.25 the node is halfway through the first hop: x =
    // 10 + 100 * 0.25 = 35 and y = 20 + 50 = 70.
    node->runAction(JumpTo::create(1.0, {110, 20}, 50, 2));
    clock.advance(0.25, 0.05);  // the top of the first hop
    EXPECT_NEAR(node->getPositionX(), 35, 1e-6);
    EXPECT_NEAR(node->getPositionY(), 70, 1e-6);
    clock.advance(0.25, 0.05);  // between the hops: on the ground
    EXPECT_NEAR(node->getPositionY(), 20, 1e-6);
    clock.advance(0.5, 0.05);
    EXPECT_EQ(node->getPosition(), Vec2(110, 20));

    auto other = Node::create();
    scene->addChild(other);
    // The offset counts from the new node's position at the origin. The rise of 40 is added to the
    // hop, which is back at zero by the end.
    other->runAction(JumpBy::create(0.5, {-30, 40}, 10, 1));
    clock.advance(0.5);
    EXPECT_NEAR(other->getPositionX(), -30, 1e-9);
    EXPECT_NEAR(other->getPositionY(), 40, 1e-9);
}

TEST_F(ActionCurveTest, BezierFollowsTheCubicAndEndsOnTheEndPoint) {
    node->setPosition(100, 100);
    // The two control points come first and the end point last. The curve starts at the node's own
    // position, giving (200, 175) halfway.
    const BezierConfig absolute{{100, 200}, {300, 200}, {300, 100}};
    node->runAction(BezierTo::create(1.0, absolute));
    clock.advance(0.5, 0.05);
    // B(0.5) = (P0 + 3 P1 + 3 P2 + P3) / 8
    EXPECT_NEAR(node->getPositionX(), (100 + 300 + 900 + 300) / 8.0, 1e-6);
    EXPECT_NEAR(node->getPositionY(), (100 + 600 + 600 + 100) / 8.0, 1e-6);
    clock.advance(0.5, 0.05);
    EXPECT_NEAR(node->getPositionX(), 300, 1e-9);
    EXPECT_NEAR(node->getPositionY(), 100, 1e-9);

    // Here the points are offsets from the start at (300, 100), so the end offset (10, 0) leads to
    // (310, 100).
    node->runAction(BezierBy::create(0.5, {{0, 10}, {10, 10}, {10, 0}}));
    clock.advance(0.5);
    EXPECT_NEAR(node->getPositionX(), 310, 1e-9);
    EXPECT_NEAR(node->getPositionY(), 100, 1e-9);
}

TEST_F(ActionCurveTest, EaseCurvesAtKnownPoints) {
    auto inner = [] { return MoveBy::create(1, {1, 0}); };
    struct Case {
        const char* name;
        std::shared_ptr<ActionEase> ease;
        double t;
        double expected;
    };
    const double s = 1.70158;
    // Out(2) takes the root: 0.25 gives 0.5. InOut(2) squares each half: 0.25 gives 0.5 * 0.5² =
    // 0.125, and 0.75 mirrors it to 0.875. SineOut at 1/3 is sin(30°) = 0.5.
    const Case cases[] = {
        {"In(2) 0.5", EaseIn::create(inner(), 2), 0.5, 0.25},
        {"In(3) 0.5", EaseIn::create(inner(), 3), 0.5, 0.125},
        {"Out(2) 0.25", EaseOut::create(inner(), 2), 0.25, 0.5},
        {"InOut(2) 0.25", EaseInOut::create(inner(), 2), 0.25, 0.125},
        {"InOut(2) 0.5", EaseInOut::create(inner(), 2), 0.5, 0.5},
        {"InOut(2) 0.75", EaseInOut::create(inner(), 2), 0.75, 0.875},
        {"BackIn 0.5", EaseBackIn::create(inner()), 0.5, 0.25 * ((s + 1) * 0.5 - s)},
        {"BackOut 0.5", EaseBackOut::create(inner()), 0.5, 0.25 * ((s + 1) * -0.5 + s) + 1},
        {"SineOut 1/3", EaseSineOut::create(inner()), 1.0 / 3, 0.5},
    };
    for (const auto& c : cases) {
        // The curve must map 0 to 0 and 1 to 1, or the eased action would not start and end where
        // its inner action does.
        EXPECT_NEAR(c.ease->ease(0), 0, 1e-12) << c.name;
        EXPECT_NEAR(c.ease->ease(1), 1, 1e-12) << c.name;
        EXPECT_NEAR(c.ease->ease(c.t), c.expected, 1e-12) << c.name;
    }
    // With s as above, 0.04 * (2.70158 * 0.2 - 1.70158) is about -0.046; BackOut mirrors this to
    // about 1.046 at 0.8.
    EXPECT_LT(EaseBackIn::create(inner())->ease(0.2), 0);   // draws back first
    EXPECT_GT(EaseBackOut::create(inner())->ease(0.8), 1);  // overshoots

    // Driven by the frames, an eased move passes the eased point and ends on the target.
    node->setPosition(0, 0);
    node->runAction(EaseIn::create(MoveTo::create(1, {100, 0}), 2));
    clock.advance(0.5, 0.05);
    EXPECT_NEAR(node->getPositionX(), 25, 1e-6);
    clock.advance(0.5, 0.05);
    // Compared exactly: the finished move must land on the target itself, with no rounding left
    // over from the frames.
    EXPECT_EQ(node->getPositionX(), 100);
}

}  // namespace
