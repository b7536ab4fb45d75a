/*
 * Drives the tap, hold and long-tap gestures of NodeExt with injected touches and a clock moved by
 * hand, and reads the outcome from a log of names. Touches reach the listeners of the node under
 * the finger, while the timed gestures need the clock to advance, so tests put hold() between down
 * and up. Gestures on one node share state: a move seen by a tap also affects a hold or a
 * repetition there.
 */
#include "lib/Gestures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/NodeExt.h"
#include "platform/scene/Director.h"
#include "platform/scene/ScrollView.h"
#include "platform/touch/TouchInjector.h"
#include "support/ClientTest.h"

namespace {

using platform::Director;
using platform::Node;
using platform::Vec2;
using qz::NodeExt;
using Log = std::vector<std::string>;

// A running scene with one 100 x 100 node whose box runs from (100, 100) to (200, 200).
class GestureTest : public testsupport::ClientTest {
protected:
    // The director is shared, so it is reset on both sides of a test. It is tied to the test clock
    // before the scene starts, so that scene time moves only when a test advances it.
    GestureTest() {
        Director::shared().reset();
        Director::shared().attachTo(clock);
        scene = platform::Scene::create();
        Director::shared().runWithScene(scene);
        frame();
        node = box(100, 100);
        scene->addChild(node);
    }
    ~GestureTest() override { Director::shared().reset(); }

    // The position is the lower left corner in the parent's coordinates: box(300, 100) covers
    // (300, 100) to (400, 200). The caller still has to add the node to a parent.
    static platform::NodePtr box(double x, double y) {
        auto n = Node::create();
        n->setContentSize(100, 100);
        n->setPosition(x, y);
        NodeExt::extend(n);
        return n;
    }
    void frame() { clock.advance(1.0 / 60); }
    // Scheduler time passes in frames of 10 ms.
    void hold(double seconds) { clock.advance(seconds, 0.01); }
    // A callback that notes its name; the log outlives the test body, as the director does.
    std::function<void()> note(const std::string& what) {
        // Captures the shared pointer and not the fixture, so a callback still held by a node
        // keeps the log alive.
        return [log = log, what] { log->push_back(what); };
    }

    platform::ScenePtr scene;
    platform::NodePtr node;
    platform::TouchInjector finger;
    std::shared_ptr<Log> log = std::make_shared<Log>();
};

TEST_F(GestureTest, ListenTapIsCancelledByAMoveOfFivePoints) {
    struct Case {
        double move;
        bool taps;
    };
    // The limit itself cancels: 4.9 points still tap, 5.0 do not. Each case gets a new node clear
    // of the fixture's own, so no listener or moved state carries over.
    for (const Case c : {Case{4.9, true}, Case{5.0, false}, Case{0, true}}) {
        SCOPED_TRACE(c.move);
        log->clear();
        auto n = box(300, 100);
        scene->addChild(n);
        NodeExt(n).listenTap(note("tap"));
        finger.down({350, 150});
        finger.move({350 + c.move, 150});
        finger.move({350, 150});  // back where it started: a cancelled tap stays cancelled
        finger.up();
        EXPECT_EQ(log->size(), c.taps ? 1u : 0u);
        n->removeFromParent();
    }
}

TEST_F(GestureTest, ListenTapFollowsOneFingerAndTwoListenersBothFire) {
    NodeExt(node).listenTap(note("first"));
    NodeExt(node).listenTap(note("second"));
    finger.down({150, 150}, 1);
    finger.down({160, 160}, 2);  // a second finger while the first is down
    // Finger 2 has gone down and up on the node, a full tap of its own, but the listeners follow
    // finger 1, so nothing fires until that one lifts.
    finger.up(2);
    EXPECT_TRUE(log->empty());
    finger.up(1);
    EXPECT_EQ(*log, (Log{"first", "second"}));
}

TEST_F(GestureTest, MakeTapSwallowsAndToleratesWandering) {
    auto behind = box(100, 100);
    // Same place but lower in the order, so it hears the tap only if the front node lets the touch
    // through.
    scene->addChild(behind, -1);
    NodeExt(behind).listenTap(note("behind"));
    NodeExt(node).makeTap(note("front"));

    finger.down({150, 150});
    // Far beyond the five points that cancel listenTap. For makeTap it counts where the finger
    // lifts, as the second half of the test shows.
    finger.move({400, 400});  // off the node and back
    finger.move({120, 120});
    finger.up();
    EXPECT_EQ(*log, (Log{"front"}));

    log->clear();
    finger.down({150, 150});
    finger.up({400, 400});  // ends off the node
    EXPECT_TRUE(log->empty());
}

TEST_F(GestureTest, OnlyMakeTapSwallows) {
    auto behind = box(100, 100);
    scene->addChild(behind, -1);
    NodeExt(behind).listenTap(note("behind"));
    // The same stack as in the test above, but listenTap passes the touch on, and the front node
    // hears it first.
    NodeExt(node).listenTap(note("front"));
    finger.tap({150, 150});
    EXPECT_EQ(*log, (Log{"front", "behind"}));
}

TEST_F(GestureTest, InvisibleNodesAndNodesUnderInvisibleParentsRefuseTaps) {
    auto parent = Node::create();
    scene->addChild(parent);
    auto child = box(100, 100);
    parent->addChild(child);
    NodeExt(child).makeTap(note("child"));
    NodeExt(node).listenTap(note("node"));

    // Both boxes cover (150, 150). One is hidden itself, the other only through its parent, and
    // neither may answer.
    node->setVisible(false);
    parent->setVisible(false);
    finger.tap({150, 150});
    EXPECT_TRUE(log->empty());

    parent->setVisible(true);
    finger.tap({150, 150});
    EXPECT_EQ(*log, (Log{"child"}));
}

TEST_F(GestureTest, MakeTapReplacesItsListenerAndRemoveTapKeepsTheAction) {
    NodeExt ext(node);
    ext.makeTap(note("old"));
    ext.makeTap(note("new"));
    finger.tap({150, 150});
    EXPECT_EQ(*log, (Log{"new"}));

    ext.removeTap();
    finger.tap({150, 150});
    EXPECT_EQ(*log, (Log{"new"}));
    // The stored action outlives the touch listener, so it can still be run by hand.
    ext.triggerTap();
    EXPECT_EQ(*log, (Log{"new", "new"}));
    ext.removeTap();  // nothing left to remove

    auto bare = box(0, 0);
    NodeExt(bare).triggerTap();  // no action stored: nothing
    // Without an action, a tap writes a message to the console instead.
    NodeExt(bare).makeTap();
    scene->addChild(bare);
    finger.tap({50, 50});
    EXPECT_TRUE(console.contains("It's empty function."));
}

TEST_F(GestureTest, TapInsideAPlainScrollViewNeedsTheTouchInItsWindow) {
    auto view = platform::ScrollView::create({100, 100});
    view->setPosition(300, 300);
    view->setContentSize({100, 400});
    scene->addChild(view);
    auto item = box(0, 150);  // in the container, above the visible window
    view->addChild(item);
    view->setContentOffset({0, 0});
    NodeExt(item).makeTap(note("item"));

    // The item lies at (300, 450)-(400, 550) on the screen, outside the window (300, 300)-(400, 400).
    finger.tap({350, 500});
    EXPECT_TRUE(log->empty());
    // The item's screen y is 300 for the view + 150 for the item - 100 for the offset = 350. A
    // touch at y 380 lies in both item and window; the one at 500 hit the item alone.
    view->setContentOffset({0, -100});  // now (300, 350)-(400, 450)
    finger.tap({350, 380});
    EXPECT_EQ(*log, (Log{"item"}));
    EXPECT_EQ(NodeExt(item).getParentScrollView(), view.get());
}

TEST_F(GestureTest, HoldFiresAfterALongEnoughPress) {
    struct Case {
        const char* name;
        double before;  // seconds pressed before the move (or the end)
        bool slideOff;  // slides off the node then
        double after;   // seconds pressed after the slide
        Log expected;
    };
    // In the third case the hold fires at about 0.35 s, sliding off gives the first release and
    // lifting the second. In the fourth the slide comes earlier: it releases and also ends the
    // wait, so the further 0.5 s bring no hold.
    const std::vector<Case> cases = {
        {"ended at 0.2 s", 0.2, false, 0, {"release"}},
        {"held 0.35 s", 0.36, false, 0, {"hold", "release"}},
        {"slid off after 0.5 s", 0.5, true, 0.1, {"hold", "release", "release"}},
        {"slid off at 0.2 s", 0.2, true, 0.5, {"release", "release"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log->clear();
        auto n = box(300, 100);
        scene->addChild(n);
        NodeExt(n).listenHoldTap(note("hold"), note("release"));
        finger.down({350, 150});
        hold(c.before);
        if (c.slideOff) finger.move({350, 400});
        hold(c.after);
        finger.up();
        // Time passes after the lift to show that a hold still pending at 0.2 s does not fire
        // late.
        hold(0.5);
        EXPECT_EQ(*log, c.expected);
        n->removeFromParent();
    }
    // The release action is required: an empty one is refused when the gesture is set up.
    EXPECT_THROW(NodeExt(node).listenHoldTap(note("hold"), {}), qz::Error);
}

TEST_F(GestureTest, HoldFiresBeforeRelease) {
    NodeExt(node).listenHoldTap(note("hold"), note("release"));
    finger.down({150, 150});
    // 34 frames of 10 ms fall just short of the 0.35 s delay and two more pass it, so the result
    // does not hang on rounding at the limit.
    hold(0.34);
    EXPECT_TRUE(log->empty());
    hold(0.02);
    EXPECT_EQ(*log, (Log{"hold"}));
}

TEST_F(GestureTest, AFivePointMoveStopsThePendingHoldOfTheSameNode) {
    NodeExt(node).listenHoldTap(note("hold"), note("release")).listenTap(note("tap"));
    finger.down({150, 150});
    hold(0.1);
    // Six points pass the tap's limit of five while the finger stays on the node, so it is the
    // tap's move that stops the hold, not sliding off. Lifting still releases.
    finger.move({156, 150});
    hold(0.5);
    finger.up();
    EXPECT_EQ(*log, (Log{"release"}));
}

TEST_F(GestureTest, LongTapRepeatsEveryFifteenHundredthsAndEndsOnce) {
    NodeExt(node).makeLongTap(note("repeat"), note("end"));
    finger.down({150, 150});
    // Repeats fall at 0.15, 0.30 and 0.45 s; the fourth would come at 0.60 s, after the lift.
    hold(0.5);
    finger.up();
    hold(0.5);
    EXPECT_EQ(*log, (Log{"repeat", "repeat", "repeat", "end"}));

    log->clear();
    finger.tap({150, 150});  // a short tap: only the end
    EXPECT_EQ(*log, (Log{"end"}));
}

TEST_F(GestureTest, LongTapMoveOfTwentyPointsAsksTheCancelTest) {
    struct Case {
        const char* name;
        bool answer;
        Log expected;
    };
    const std::vector<Case> cases = {
        {"yes stops the repetition and the end", true, {"repeat", "asked"}},
        {"no lets it go on", false, {"repeat", "asked", "repeat", "repeat", "end"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log->clear();
        auto n = box(300, 100);
        scene->addChild(n);
        auto asked = note("asked");
        NodeExt(n).makeLongTap(note("repeat"), note("end"), [asked, answer = c.answer] {
            asked();
            return answer;
        });
        finger.down({350, 150});
        // One repeat has come at 0.15 s. If the answer is no, the repeats at 0.30 and 0.45 s and
        // the end still follow; yes drops these three.
        hold(0.2);
        finger.move({369, 150});  // 19 points: not asked
        finger.move({370, 150});
        hold(0.3);
        finger.up();
        hold(0.5);
        EXPECT_EQ(*log, c.expected);
        n->removeFromParent();
    }
}

TEST_F(GestureTest, LongTapDefaultCancelStopsOnTwentyPoints) {
    NodeExt(node).makeLongTap(note("repeat"), note("end"));
    finger.down({150, 150});
    hold(0.2);
    // Twenty points straight up: without a cancel test this is enough to stop both the repeats and
    // the end, and distance along y counts too.
    finger.move({150, 170});
    hold(0.5);
    finger.up();
    EXPECT_EQ(*log, (Log{"repeat"}));
}

TEST_F(GestureTest, ACancelledTouchEndsHoldAndRepetitionWithoutFiringThem) {
    auto other = box(300, 100);
    scene->addChild(other);
    NodeExt(node).listenHoldTap(note("hold"), note("release"));
    NodeExt(other).makeLongTap(note("repeat"), note("end"));

    finger.down({150, 150}, 1);
    finger.down({350, 150}, 2);
    hold(0.2);
    // A cancel is not a lift: the hold's release still runs, but the long tap's end does not. The
    // one repeat came at 0.15 s, before the cancel.
    finger.cancel(1);
    finger.cancel(2);
    hold(1);
    EXPECT_EQ(*log, (Log{"repeat", "release"}));
}

TEST_F(GestureTest, AMoveSeenByTheTapStopsTheRepetitionAtTheEnd) {
    NodeExt(node).listenTap(note("tap")).makeLongTap(note("repeat"), note("end"));
    finger.down({150, 150});
    hold(0.2);
    // Six points are below the long tap's own limit of 20, yet the shared flag reaches it. The
    // repeat due at 0.30 s is dropped, and the end with it.
    finger.move({156, 150});  // the tap's move sets the node's moved flag
    hold(0.3);
    finger.up();
    hold(1);
    EXPECT_EQ(*log, (Log{"repeat"}));
}

TEST_F(GestureTest, GesturesGoWithTheirNode) {
    NodeExt(node).makeTap(note("tap")).listenHoldTap(note("hold"), note("release"));
    finger.down({150, 150});
    node->removeFromParent();
    // Frees the node while the finger is down and the hold is pending. Neither the passing time
    // nor the lift may run its callbacks afterwards.
    node.reset();
    hold(1);
    finger.up();
    EXPECT_TRUE(log->empty());
}

TEST_F(GestureTest, ATapMayFreeItsOwnNode) {
    // Captures the fixture and not the node: a NodePtr held by the node's own callback would keep
    // the node alive, and nothing would be freed.
    NodeExt(node).listenTap([this] {
        node->removeFromParent();
        node.reset();  // the last reference goes inside the tap
    });
    finger.tap({150, 150});
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

}  // namespace
