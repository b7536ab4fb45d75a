/*
 * Times four costs of the node tree: a frame with running actions, touch dispatch, stopping
 * actions and removing children. The first two build a scene on the shared director, run one
 * untimed frame and then time their loop. The last two hand `bench::growth` a function that builds
 * n nodes and returns the seconds of its own inner loop alone. The director and scheduler are
 * process-wide, so each benchmark that uses them resets them before building and again once its
 * timing is done.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Growth.h"
#include "platform/Scheduler.h"
#include "platform/actions/ActionManager.h"
#include "platform/actions/MoveBy.h"
#include "platform/actions/RepeatForever.h"
#include "platform/actions/RotateBy.h"
#include "platform/actions/Sequence.h"
#include "platform/scene/Director.h"
#include "platform/scene/Sprite.h"
#include "platform/touch/EventDispatcher.h"
#include "platform/touch/TouchInjector.h"

using namespace platform;

namespace {

// One frame of a scene of 10,000 nodes (100 panels of 99 sprites) with 1,000 running actions:
// the scheduler steps the actions, then the null renderer is visited.
void BM_FrameOf10000NodesWith1000Actions(benchmark::State& state) {
    Director& director = Director::shared();
    director.reset();
    Scheduler::shared().reset();
    auto texture = std::make_shared<Texture>("bench", "", 32, 32);
    auto scene = Scene::create();
    // Starts at 1 for the scene itself. Each of the first 99 panels adds 100 nodes, giving 9,901;
    // the last panel makes 9,902, so the `nodes < 10000` test stops it after 98 sprites, at
    // exactly 10,000.
    int nodes = 1;
    int actions = 0;
    for (int p = 0; p < 100; ++p) {
        auto panel = Node::create();
        scene->addChild(panel, p % 3);
        ++nodes;
        for (int i = 0; i < 99 && nodes < 10000; ++i, ++nodes) {
            auto sprite = Sprite::createWithTexture(texture);
            sprite->setPosition(i * 9.0, p * 6.0);
            panel->addChild(sprite, i % 5);
            // Picks i = 0, 10, ... 90, ten sprites in each panel, so 100 panels reach 1,000
            // actions.
            if (actions < 1000 && i % 10 == 0) {
                sprite->runAction(
                    RepeatForever::create(Sequence::create({MoveBy::create(0.5, {10, 0}), RotateBy::create(0.5, 30)})));
                ++actions;
            }
        }
    }
    director.runWithScene(scene);
    // An untimed frame with a zero time step keeps first-frame work out of the measured loop.
    director.mainLoop(0);
    for (auto _ : state) director.mainLoop(1.0 / 60);
    state.counters["nodes"] = nodes;
    state.counters["actions"] = static_cast<double>(director.actionManager().getNumberOfRunningActions());
    director.reset();
    Scheduler::shared().reset();
}
BENCHMARK(BM_FrameOf10000NodesWith1000Actions)->Unit(benchmark::kMicrosecond);

// A tap (down and up) through 1,000 scene-graph listeners of which none swallows.
void BM_TouchThrough1000Listeners(benchmark::State& state) {
    Director& director = Director::shared();
    director.reset();
    Scheduler::shared().reset();
    auto scene = Scene::create();
    int claims = 0;
    for (int i = 0; i < 1000; ++i) {
        auto node = Node::create();
        node->setContentSize({50, 50});
        scene->addChild(node, i % 7);
        auto listener = EventListenerTouchOneByOne::create();
        // The listener borrows both the counter and the node. `scene` holds the nodes until the
        // function returns, and `claims` is a local, so no touch may reach a listener after that.
        listener->onTouchBegan = [&claims, raw = node.get()](Touch& touch, Event&) {
            const Vec2 p = raw->convertTouchToNodeSpace(touch);
            if (!Rect({0, 0}, raw->getContentSize()).containsPoint(p)) return false;
            ++claims;
            return true;
        };
        listener->onTouchEnded = [](Touch&, Event&) {};
        director.eventDispatcher().addEventListenerWithSceneGraphPriority(listener, node.get());
    }
    director.runWithScene(scene);
    director.mainLoop(0);
    TouchInjector touch;
    // The point lies inside a 50 x 50 node placed at the origin, so the hit test takes its longer
    // path and counts a claim.
    for (auto _ : state) touch.tap({25, 25});
    benchmark::DoNotOptimize(claims);
    director.reset();
    Scheduler::shared().reset();
}
BENCHMARK(BM_TouchThrough1000Listeners)->Unit(benchmark::kMicrosecond);

// n nodes with one action each; `stopAllActions` on each in turn.
void BM_GrowthStopAllActions(benchmark::State& state) {
    bench::growth(state, [](int n) {
        Director::shared().reset();
        std::vector<NodePtr> nodes;
        nodes.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            nodes.push_back(Node::create());
            nodes.back()->runAction(MoveBy::create(1, {1, 0}));
        }
        bench::Stopwatch clock;
        for (const NodePtr& node : nodes) node->stopAllActions();
        // Read before the reset, so that tearing down the director is not part of the result.
        const double seconds = clock.seconds();
        Director::shared().reset();
        return seconds;
    });
}
GROWTH_BENCHMARK(BM_GrowthStopAllActions, 10000);

// A parent of n children; each child removes itself, first added first.
void BM_GrowthRemoveFromParent(benchmark::State& state) {
    bench::growth(state, [](int n) {
        auto parent = Node::create();
        // These second references keep the removed nodes alive, so the timed loop measures removal
        // without the cost of destroying nodes.
        std::vector<NodePtr> children;
        children.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            children.push_back(Node::create());
            // Five z-orders make the order of removal differ from an order sorted by z: children
            // 0, 5 and 10 share z 0, while 1 has z 1.
            parent->addChild(children.back(), i % 5);
        }
        parent->getChildren();  // ordered once, as a frame would
        bench::Stopwatch clock;
        for (const NodePtr& child : children) child->removeFromParent();
        return clock.seconds();
    });
}
GROWTH_BENCHMARK(BM_GrowthRemoveFromParent, 10000);

}  // namespace
