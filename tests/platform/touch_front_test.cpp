/*
 * Checks where a listener added in front lands among the other listeners of the same node. The
 * fixture runs a fresh scene with one node on the shared director, and its listeners write their
 * names to a log when a touch begins, so the log after one tap shows who was asked and in which
 * order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/Director.h"
#include "platform/touch/EventDispatcher.h"
#include "platform/touch/TouchInjector.h"
#include "support/ClientTest.h"

using namespace platform;

namespace {

struct TouchFrontTest : testsupport::ClientTest {
    TouchFrontTest() {
        director.reset();
        director.attachTo(clock);
        director.runWithScene(scene);
        // One frame passes so that the scene is running before a touch is sent.
        clock.advance(1.0 / 60);
        node->setContentSize({100, 100});
        scene->addChild(node);
    }
    ~TouchFrontTest() override { director.reset(); }

    TouchListenerPtr listener(const std::string& name, bool swallow) {
        auto l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        // The listener claims the touch by returning true, and swallowing depends on that claim.
        // The name is copied, as the callback outlives this call.
        l->onTouchBegan = [this, name](Touch&, Event&) {
            log.push_back(name);
            return true;
        };
        return l;
    }

    Director& director = Director::shared();
    ScenePtr scene = Scene::create();
    NodePtr node = Node::create();
    std::vector<std::string> log;
};

// A listener in front sees touches that the node's swallowing listener keeps from the rest,
// whether it came before or after that listener, and stays in front of listeners added later.
TEST_F(TouchFrontTest, AFrontListenerStandsBeforeItsNodesOtherListeners) {
    auto& events = director.eventDispatcher();
    events.addEventListenerWithSceneGraphPriority(listener("own", true), node.get());
    events.addEventListenerInFront(listener("front1", false), node.get());
    events.addEventListenerInFront(listener("front2", false), node.get());
    events.addEventListenerWithSceneGraphPriority(listener("late", false), node.get());
    TouchInjector().tap({50, 50});
    // Front listeners keep the order in which they were added. They do not swallow, so "own" is
    // still reached; "own" does, so "late" gets nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"front1", "front2", "own"}));
}

}  // namespace
