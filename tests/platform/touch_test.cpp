/*
 * Tests the path of touches and custom events through the dispatcher: the order of listeners,
 * claiming, swallowing, removal during a touch, and errors in handlers. Touches enter through an
 * injector, and most listeners write their name and phase to one log, which take() hands over and
 * empties for comparison. The director is shared, so the fixture resets it before and after each
 * test. A change of scene needs a frame of the clock before touches follow it.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/scene/Director.h"
#include "platform/scene/SceneError.h"
#include "platform/touch/CustomEvents.h"
#include "platform/touch/EventDispatcher.h"
#include "platform/touch/TouchInjector.h"
#include "support/ClientTest.h"

using namespace platform;

namespace {

struct TouchTest : testsupport::ClientTest {
    TouchTest() {
        director.reset();
        director.attachTo(clock);
        director.runWithScene(scene);
        clock.advance(1.0 / 60);
    }
    ~TouchTest() override { director.reset(); }

    // A 100 x 100 node at the origin with a listener that logs "name:phase" and claims.
    NodePtr box(const std::string& name, const NodePtr& parent, int z = 0, bool swallow = false) {
        auto node = Node::create();
        node->setContentSize({100, 100});
        parent->addChild(node, z);
        listen(name, node, swallow);
        return node;
    }
    // With claim false the listener logs the beginning and then gets nothing more of that touch.
    // The touch's id is logged only with "began". The callbacks hold a pointer to the fixture, and
    // the dispatcher keeps the listener even when the caller drops the returned pointer.
    TouchListenerPtr listen(const std::string& name, const NodePtr& node, bool swallow = false, bool claim = true) {
        auto listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallow);
        listener->onTouchBegan = [this, name, claim](Touch& t, Event&) {
            log.push_back(name + ":began" + std::to_string(t.getId()));
            return claim;
        };
        listener->onTouchMoved = [this, name](Touch&, Event&) { log.push_back(name + ":moved"); };
        listener->onTouchEnded = [this, name](Touch&, Event&) { log.push_back(name + ":ended"); };
        listener->onTouchCancelled = [this, name](Touch&, Event&) { log.push_back(name + ":cancelled"); };
        events().addEventListenerWithSceneGraphPriority(listener, node.get());
        return listener;
    }
    EventDispatcher& events() { return director.eventDispatcher(); }
    // Leaves an empty log behind, so the next comparison sees only what happened since.
    std::vector<std::string> take() { return std::exchange(log, {}); }

    Director& director = Director::shared();
    ScenePtr scene = Scene::create();
    TouchInjector touch;
    std::vector<std::string> log;
};

TEST_F(TouchTest, FrontToBackOrderChildrenFirstAndSwallowingStopsTheRest) {
    auto back = box("back", scene, 0);
    auto front = box("front", scene, 1);
    auto child = box("child", back, 0);    // drawn after back: in front of it
    auto under = box("under", front, -1);  // negative z: drawn before front, behind it
    touch.tap({50, 50});
    // The whole branch of "front" (z 1) comes before the branch of "back" (z 0). So "under",
    // though behind its parent, is still asked before "child". All beginnings come before the
    // first end.
    EXPECT_EQ(take(), (std::vector<std::string>{"front:began0", "under:began0", "child:began0", "back:began0",
                                                "front:ended", "under:ended", "child:ended", "back:ended"}));
    events().removeEventListenersForTarget(under.get());
    // Added second on the same node, so it is asked after "front". Its claim keeps "child" and
    // "back" from the touch, including the later move and end.
    listen("front-swallow", front, true);
    touch.down({50, 50});
    touch.move({60, 60});
    touch.up({60, 60});
    EXPECT_EQ(take(), (std::vector<std::string>{"front:began0", "front-swallow:began0", "front:moved",
                                                "front-swallow:moved", "front:ended", "front-swallow:ended"}));
}

TEST_F(TouchTest, TwoListenersOnOneNodeAndOnlyClaimersGetTheRest) {
    // No size is set on this node and its listeners still get the touch: a listener that cares
    // about the position has to test it in onTouchBegan.
    auto node = Node::create();
    scene->addChild(node);
    listen("first", node);
    listen("refuses", node, false, false);
    listen("second", node);
    touch.drag({1, 1}, {5, 5}, 1);
    EXPECT_EQ(take(), (std::vector<std::string>{"first:began0", "refuses:began0", "second:began0", "first:moved",
                                                "second:moved", "first:ended", "second:ended"}));
    touch.down({1, 1}, 3);
    // A cancel takes the place of the end, and again only the listeners that claimed finger 3 hear
    // of it.
    touch.cancel(3);
    EXPECT_EQ(take(), (std::vector<std::string>{"first:began3", "refuses:began3", "second:began3", "first:cancelled",
                                                "second:cancelled"}));
}

TEST_F(TouchTest, InvisibleNodesStillReceiveButNodesOffTheRunningSceneDoNot) {
    auto hidden = box("hidden", scene);
    hidden->setVisible(false);
    auto loose = Node::create();
    // This node has a listener but was never added to a scene, so its name must not show up in the
    // log.
    listen("loose", loose);
    auto pushed = Scene::create();
    touch.tap({10, 10});
    EXPECT_EQ(take(), (std::vector<std::string>{"hidden:began0", "hidden:ended"}));

    director.pushScene(pushed);
    clock.advance(1.0 / 60);
    touch.tap({10, 10});
    EXPECT_TRUE(take().empty());  // the scene below no longer runs
    director.popScene();
    clock.advance(1.0 / 60);
    touch.tap({10, 10});
    // The beginning and the end: the listener outlived the time its scene was covered.
    EXPECT_EQ(take().size(), 2u);
}

TEST_F(TouchTest, AHandlerThatRemovesItsOwnNodeIsSafeAndTheTouchGoesOn) {
    // The handle does not keep the node alive, so it can show afterwards that the node is gone.
    // The block below ends the test's own reference, which leaves the node to the scene until the
    // handler removes it.
    NodeHandle handle;
    {
        auto doomed = Node::create();
        scene->addChild(doomed, 5);
        handle = doomed->handle();
        auto listener = EventListenerTouchOneByOne::create();
        // A plain pointer is captured because a NodePtr inside the node's own listener would keep
        // the node alive and the handle would not become null. The pointer is valid here, as the
        // node is still in the scene when the handler starts.
        listener->onTouchBegan = [this, raw = doomed.get()](Touch&, Event&) {
            raw->removeFromParent();
            log.push_back("doomed:began");
            return true;
        };
        events().addEventListenerWithSceneGraphPriority(listener, doomed.get());
    }
    box("behind", scene);
    touch.tap({10, 10});
    EXPECT_TRUE(isNull(handle));
    EXPECT_EQ(take(), (std::vector<std::string>{"doomed:began", "behind:began0", "behind:ended"}));
    // The removed node's listener went with it; only the one of "behind" is left.
    EXPECT_EQ(events().listenerCount(), 1u);
}

TEST_F(TouchTest, ListenersStayThroughARemovalWithoutCleanupAndGoWithCleanup) {
    auto node = box("node", scene);
    // Without cleanup the listener stays registered and works again once the node is back in the
    // scene.
    node->removeFromParentAndCleanup(false);
    touch.tap({10, 10});
    EXPECT_TRUE(take().empty());  // off the running scene
    scene->addChild(node);
    touch.tap({10, 10});
    EXPECT_EQ(take(), (std::vector<std::string>{"node:began0", "node:ended"}));
    // The plain removal cleans up, so adding the node again does not bring its listener back.
    node->removeFromParent();
    EXPECT_FALSE(events().hasListenersForTarget(node.get()));
    scene->addChild(node);
    touch.tap({10, 10});
    EXPECT_TRUE(take().empty());
}

TEST_F(TouchTest, TouchesInjectedFromAHandlerAreQueuedAfterTheCurrentOne) {
    auto node = box("node", scene);
    auto listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [this](Touch& t, Event&) {
        // The check on the id stops the handler from injecting another touch when finger 1 reaches
        // it in turn.
        if (t.getId() == 0) {
            touch.down({20, 20}, 1);  // a second finger, while the first is being dispatched
            log.push_back("injected");
        }
        // Refusing leaves both touches to the node and keeps this listener out of their ends.
        return false;
    };
    events().addEventListenerWithFixedPriority(listener, -1);  // before every node
    touch.down({10, 10});
    // Had the second touch been sent on at once, "node:began1" would stand first, ahead of
    // "injected". It waits until the first has been offered to every listener.
    EXPECT_EQ(take(), (std::vector<std::string>{"injected", "node:began0", "node:began1"}));
    touch.up(0);
    touch.up(1);
    EXPECT_EQ(take(), (std::vector<std::string>{"node:ended", "node:ended"}));
    touch.up(7);  // never down
    EXPECT_TRUE(console.contains("touch 7 is not down"));
}

TEST_F(TouchTest, ThrowingHandlersAreReportedAndDoNotClaim) {
    auto node = box("node", scene);
    auto listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [](Touch&, Event&) -> bool { throw std::runtime_error("touch failed"); };
    listener->setSwallowTouches(true);
    events().addEventListenerWithSceneGraphPriority(listener, node.get());
    touch.tap({10, 10});
    // The exception does not reach the caller of tap; it is recorded once, and the throwing
    // listener gets no further part of the touch.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].where, "touch");
    EXPECT_EQ(take(), (std::vector<std::string>{"node:began0", "node:ended"}));
    // A listener that is already registered cannot be added again, and 0 is refused as a fixed
    // priority.
    EXPECT_THROW(events().addEventListenerWithSceneGraphPriority(listener, node.get()), SceneError);
    EXPECT_THROW(events().addEventListenerWithFixedPriority(EventListenerTouchOneByOne::create(), 0), SceneError);
}

TEST_F(TouchTest, CustomEventsGoByFixedPriorityAndCanBeStopped) {
    std::vector<std::string> got;
    // Added first but with priority 10, so it runs after the listener added next, which is given
    // no priority of its own.
    events().addEventListenerWithFixedPriority(
        EventListenerCustom::create(kEventKeyBack, [&](EventCustom&) { got.push_back("late"); }), 10);
    events().addCustomEventListener(
        kEventKeyBack, [&](EventCustom& e) { got.push_back("first " + e.getData().value("key", std::string())); });
    // Listens for another event and must stay silent while the back key is dispatched.
    events().addCustomEventListener(kEventComeToBackground, [&](EventCustom&) { got.push_back("background"); });
    events().dispatchCustomEvent(kEventKeyBack, {{"key", "back"}});
    EXPECT_EQ(got, (std::vector<std::string>{"first back", "late"}));

    got.clear();
    auto stopper = events().addCustomEventListener(kEventComeToForeground, [&](EventCustom& e) {
        got.push_back("stopper");
        e.stopPropagation();
    });
    // Comes after the stopper because it was added later, so stopping the event keeps it from
    // being called.
    events().addCustomEventListener(kEventComeToForeground, [&](EventCustom&) { got.push_back("never"); });
    events().dispatchCustomEvent(kEventComeToForeground);
    EXPECT_EQ(got, (std::vector<std::string>{"stopper"}));
    events().removeEventListener(stopper);
    events().removeCustomEventListeners(kEventKeyBack);
    got.clear();
    events().dispatchCustomEvent(kEventComeToForeground);
    events().dispatchCustomEvent(kEventKeyBack);
    // With the stopper gone the second listener is reached at last, and the back key event finds
    // no listener any more.
    EXPECT_EQ(got, (std::vector<std::string>{"never"}));
}

}  // namespace
