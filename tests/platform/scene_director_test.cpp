/*
 * Drives the shared director with a hand-advanced clock and checks what a frame does: pending
 * scene changes take effect, node events fire in a fixed order, visible nodes are drawn, and
 * removed nodes leave no actions, timers or listeners behind. The fixture clears the director on
 * both sides of a test and ties it to the test clock, so a requested scene change shows up once
 * frame() has run. Node events gather in one log, and take() hands it over and empties it, so an
 * expectation covers what happened since the previous take().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/actions/ActionManager.h"
#include "platform/actions/DelayTime.h"
#include "platform/actions/RepeatForever.h"
#include "platform/scene/Director.h"
#include "platform/scene/NullRenderer.h"
#include "platform/scene/SceneError.h"
#include "platform/scene/Sprite.h"
#include "platform/touch/EventDispatcher.h"
#include "platform/touch/EventListenerTouchOneByOne.h"
#include "support/ClientTest.h"

using namespace platform;

namespace {

struct DirectorTest : testsupport::ClientTest {
    DirectorTest() {
        // The director outlives a single test, so what an earlier one left in it is cleared before
        // this fixture's clock starts to drive it.
        director.reset();
        director.attachTo(clock);
    }
    // This body runs before log is destroyed, so a handler that the reset may still trigger has a
    // live vector to write to.
    ~DirectorTest() override { director.reset(); }
    // One step of 1/60 second yields exactly one director frame; the renderer test below relies on
    // that when it expects a count of 1.
    void frame() { clock.advance(1.0 / 60); }

    // A scene whose node events (and those of one child) go into `log` as "name:event".
    ScenePtr tracked(const std::string& name) {
        auto scene = Scene::create();
        auto child = Node::create();
        scene->addChild(child);
        // Builds handlers: the inner lambda copies the name, because the argument is gone once
        // this call returns, while the handler lives on with its node. It holds a plain pointer to
        // the fixture, so it must not run after the fixture is gone.
        auto record = [this](const std::string& who) {
            return [this, who](Node&, NodeEvent e) { log.push_back(who + ":" + nodeEventName(e)); };
        };
        scene->setNodeEventHandler(record(name));
        child->setNodeEventHandler(record(name + ".child"));
        return scene;
    }
    std::vector<std::string> take() { return std::exchange(log, {}); }

    Director& director = Director::shared();
    std::vector<std::string> log;
};

TEST_F(DirectorTest, LifecycleOrderOnRunPushPopAndReplace) {
    auto a = tracked("A");
    director.runWithScene(a);
    EXPECT_EQ(director.getRunningScene(), nullptr);  // the change waits for the frame
    frame();
    EXPECT_EQ(director.getRunningScene(), a.get());
    // An event reaches the scene before its child, and the whole tree has entered before the first
    // enterTransitionFinish.
    EXPECT_EQ(take(), (std::vector<std::string>{"A:enter", "A.child:enter", "A:enterTransitionFinish",
                                                "A.child:enterTransitionFinish"}));

    auto b = tracked("B");
    director.pushScene(b);
    frame();
    // A exits completely before B enters. A gets no cleanup, because it stays on the stack and has
    // to be able to enter again.
    EXPECT_EQ(take(), (std::vector<std::string>{"A:exitTransitionStart", "A.child:exitTransitionStart", "A:exit",
                                                "A.child:exit", "B:enter", "B.child:enter", "B:enterTransitionFinish",
                                                "B.child:enterTransitionFinish"}));
    EXPECT_EQ(director.getSceneCount(), 2u);

    director.popScene();
    frame();
    // B leaves the stack for good, so its exit is followed by cleanup, and that too is over before
    // A enters a second time.
    EXPECT_EQ(take(),
              (std::vector<std::string>{"B:exitTransitionStart", "B.child:exitTransitionStart", "B:exit",
                                        "B.child:exit", "B:cleanup", "B.child:cleanup", "A:enter", "A.child:enter",
                                        "A:enterTransitionFinish", "A.child:enterTransitionFinish"}));

    auto c = tracked("C");
    director.replaceScene(c);
    frame();
    // Replacing treats A like a popped scene, cleanup included, and C takes its place, so the
    // count stays at 1.
    EXPECT_EQ(take(),
              (std::vector<std::string>{"A:exitTransitionStart", "A.child:exitTransitionStart", "A:exit",
                                        "A.child:exit", "A:cleanup", "A.child:cleanup", "C:enter", "C.child:enter",
                                        "C:enterTransitionFinish", "C.child:enterTransitionFinish"}));
    EXPECT_EQ(director.getSceneCount(), 1u);

    director.popScene();  // the last one: the director ends
    frame();
    EXPECT_EQ(director.getRunningScene(), nullptr);
    // Cleanup reaches the child after its scene, so this entry closes the exit sequence.
    EXPECT_EQ(take().back(), "C.child:cleanup");
}

TEST_F(DirectorTest, ReplaceStartsTheFirstSceneAndRunTwiceIsAnError) {
    auto a = Scene::create();
    // With nothing running, replaceScene does the work of runWithScene, and it waits for the frame
    // in the same way.
    director.replaceScene(a);
    frame();
    EXPECT_EQ(director.getRunningScene(), a.get());
    // Both errors come out of the call itself, not out of the next frame.
    EXPECT_THROW(director.runWithScene(Scene::create()), SceneError);
    EXPECT_THROW(director.replaceScene(nullptr), SceneError);
}

TEST_F(DirectorTest, ChildAddedToARunningNodeEntersAndRemovedOneExits) {
    auto scene = Scene::create();
    director.runWithScene(scene);
    frame();
    auto node = Node::create();
    node->setNodeEventHandler([this](Node&, NodeEvent e) { log.push_back(nodeEventName(e)); });
    // The scene already runs, so both enter events fire inside addChild. No frame passes between
    // here and the check of the log.
    scene->addChild(node);
    EXPECT_TRUE(node->isRunning());
    node->removeFromParent();
    EXPECT_EQ(take(),
              (std::vector<std::string>{"enter", "enterTransitionFinish", "exitTransitionStart", "exit", "cleanup"}));
    EXPECT_FALSE(node->isRunning());
}

TEST_F(DirectorTest, DesignResolutionFollowsTheFrame) {
    struct Case {
        Size frame;
        bool tablet;
        Size win;
    };
    // A phone keeps the height at 640 and scales the width: 1920 * 640 / 1080 = 1137.78, which is
    // 640 * 16 / 9. A tablet gets 1024 x 640 whatever its own proportions.
    const Case cases[] = {
        {{960, 640}, false, {960, 640}},
        {{1920, 1080}, false, {640.0 * 16 / 9, 640}},
        {{2048, 1536}, true, {1024, 640}},
        {{1136, 640}, false, {1136, 640}},
    };
    for (const auto& c : cases) {
        director.setFrameSize(c.frame);
        director.setTablet(c.tablet);
        EXPECT_NEAR(director.getWinSize().width, c.win.width, 1e-9);
        EXPECT_EQ(director.getWinSize().height, c.win.height);
    }
    director.setFrameSize({2048, 1536});
    director.setTablet(true);
    // A tablet shows the design whole: 2048 / 1024 = 2, so 1536 - 1280 = 256 pixels of margin.
    EXPECT_EQ(director.convertToGL({0, 128}), Vec2(0, 640));
    // The way back from the lower right corner: x is 1024 * 2 = 2048 and y is 128 + 640 * 2 =
    // 1408.
    EXPECT_EQ(director.convertToUI({1024, 0}), Vec2(2048, 1408));
    EXPECT_THROW(director.setFrameSize({0, 10}), SceneError);
    director.setDisplayStats(true);
    EXPECT_TRUE(director.isDisplayStats());
}

TEST_F(DirectorTest, FramesDrawTheVisibleNodesThroughTheRenderer) {
    auto renderer = std::make_unique<NullRenderer>();
    // Ownership moves to the director on the next line, so this plain pointer is good for as long
    // as the director keeps the renderer.
    NullRenderer* seen = renderer.get();
    director.setRenderer(std::move(renderer));
    auto scene = Scene::create();
    auto shown = Sprite::create();
    shown->setTexture(std::make_shared<Texture>("a", "", 4, 4));
    auto hiddenParent = Node::create();
    hiddenParent->setVisible(false);
    // This sprite is not hidden itself; its invisible parent has to keep it out of the quad count.
    hiddenParent->addChild(Sprite::createWithTexture(std::make_shared<Texture>("b", "", 4, 4)));
    scene->addChild(shown);
    scene->addChild(hiddenParent);
    director.runWithScene(scene);
    frame();
    EXPECT_EQ(seen->lastFrame().quads, 1u);
    EXPECT_EQ(seen->frames(), 1u);
    EXPECT_EQ(director.getTotalFrames(), 1u);
}

TEST_F(DirectorTest, CreateRemoveCleanupCyclesFreeEverything) {
    auto scene = Scene::create();
    director.runWithScene(scene);
    frame();
    std::vector<NodeHandle> handles;
    for (int round = 0; round < 50; ++round) {
        auto parent = Node::create();
        for (int i = 0; i < 5; ++i) {
            auto child = Sprite::create();
            // The child now has an endless action, a repeating timer and a touch listener. None of
            // them ends by itself, so removal has to take them out.
            child->runAction(RepeatForever::create(DelayTime::create(0.1)));
            child->schedule([](double) {}, 0.05);
            auto listener = EventListenerTouchOneByOne::create();
            listener->onTouchBegan = [](Touch&, Event&) { return true; };
            director.eventDispatcher().addEventListenerWithSceneGraphPriority(listener, child.get());
            parent->addChild(child);
            handles.push_back(child->handle());
        }
        scene->addChild(parent);
        // A frame passes while the nodes are in the tree, so actions and timers have been live
        // before the removal.
        frame();
        parent->removeFromParent();
    }
    frame();
    // The local pointers of the rounds are gone, so a handle among these 250 that still resolves
    // would mean that something else holds its node.
    for (const auto& h : handles) EXPECT_TRUE(isNull(h));
    EXPECT_EQ(director.actionManager().getNumberOfRunningActions(), 0u);
    EXPECT_EQ(director.eventDispatcher().listenerCount(), 0u);
    EXPECT_EQ(Scheduler::shared().size(), 1u);  // the action manager's own timer
}

TEST_F(DirectorTest, ASceneMayReplaceItselfFromItsOwnCallback) {
    auto a = Scene::create();
    director.runWithScene(a);
    frame();
    auto b = Scene::create();
    a->scheduleOnce([&](double) { director.replaceScene(b); }, 0);
    NodeHandle weakA = a->handle();
    // The test gives up its own reference, so the replacement inside the callback ends the life of
    // the very scene that is running it. The old scene must survive the callback and still be
    // freed by the end of this frame.
    a.reset();
    frame();
    EXPECT_EQ(director.getRunningScene(), b.get());
    EXPECT_TRUE(isNull(weakA));
}

}  // namespace
