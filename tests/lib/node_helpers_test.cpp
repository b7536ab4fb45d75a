/*
 * Checks the small helpers around scene nodes: telling whether a value or node is gone, finding an
 * image, and waiting for a time that is tied to a node. The fixture runs a scene on the Director,
 * which follows the test clock, so the waits progress when a test advances that clock. The waiting
 * tests share one rule: the delay belongs to its node, so it stops while the node is paused and is
 * dropped without a callback when the node is cleaned up. The queue test applies the same rule to
 * a chain of steps.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "lib/Display.h"
#include "lib/NodeHelpers.h"
#include "lib/Queue.h"
#include "platform/FileUtils.h"
#include "platform/scene/Director.h"
#include "platform/scene/TextureCache.h"
#include "support/ClientTest.h"

namespace {

using platform::Director;
using platform::Node;

class NodeHelpersTest : public testsupport::ClientTest {
protected:
    NodeHelpersTest() {
        Director::shared().reset();
        Director::shared().attachTo(clock);
        scene = platform::Scene::create();
        Director::shared().runWithScene(scene);
        clock.advance(1.0 / 60);
    }
    // The Director outlives the fixture, so it is reset before the clock and the scene go away.
    ~NodeHelpersTest() override { Director::shared().reset(); }

    void advance(double seconds) { clock.advance(seconds, 0.01); }

    platform::ScenePtr scene;
    // Callbacks take a copy of this pointer, so the counter exists for as long as one of them is
    // still waiting.
    std::shared_ptr<int> calls = std::make_shared<int>(0);
};

// Nothing means a null pointer, a null Json or a node that was freed. The values 0 and "" are
// something, and so is a node that was removed from its parent but still has an owner.
TEST_F(NodeHelpersTest, IsnullTellsNothingAndFreedNodes) {
    EXPECT_TRUE(qz::isnull(nullptr));
    EXPECT_TRUE(qz::isnull(qz::Json()));
    EXPECT_FALSE(qz::isnull(qz::Json(0)));
    EXPECT_FALSE(qz::isnull(qz::Json("")));
    EXPECT_TRUE(qz::isnull(platform::NodePtr()));

    auto node = Node::create();
    scene->addChild(node);
    platform::NodeHandle handle = node;
    EXPECT_FALSE(qz::isnull(handle));
    EXPECT_FALSE(qz::isnull(node));
    node->removeFromParent();
    EXPECT_FALSE(qz::isnull(handle));  // still held here
    node.reset();
    EXPECT_TRUE(qz::isnull(handle));
}

TEST_F(NodeHelpersTest, ImgExistFindsTheCacheThenTheFile) {
    const auto dir = std::filesystem::temp_directory_path() / "qz_node_helpers_test";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "on_disk.png") << "x";
    auto& files = platform::FileUtils::shared();
    // The search paths belong to the shared FileUtils, so they are saved here and put back at the
    // end for the tests that follow.
    const auto saved = files.getSearchPaths();
    files.setSearchPaths({dir.string()});

    // This name exists in the cache and not in the folder, while the other is on disk and not in
    // the cache, so each result shows which place was searched.
    platform::TextureCache::shared().addTexture("cached.png", 4, 4);
    const qz::ImageFound cached = qz::imgExist("cached.png");
    EXPECT_TRUE(cached.exists);
    EXPECT_EQ(cached.where, "texturecache");
    const qz::ImageFound file = qz::imgExist("on_disk.png");
    EXPECT_TRUE(file.exists);
    EXPECT_EQ(file.where, "file");
    try {
        qz::imgExist("missing.png");
        ADD_FAILURE() << "a missing image must throw";
    } catch (const qz::Error& e) {
        EXPECT_STREQ(e.what(), "image not exist:missing.png");
    }
    EXPECT_THROW(qz::imgExist(""), qz::Error);

    files.setSearchPaths(saved);
    std::filesystem::remove_all(dir);
}

TEST_F(NodeHelpersTest, WaitWithNodeCallsBackAfterTheDelay) {
    auto node = Node::create();
    scene->addChild(node);
    qz::waitWithNode(node, 0.5, [calls = calls] { ++*calls; });
    // 0.45 s falls short of the delay and 0.55 s is past it; the margins absorb the clock's steps
    // of 0.01 s. The further second shows that the callback does not repeat.
    advance(0.45);
    EXPECT_EQ(*calls, 0);
    advance(0.1);
    EXPECT_EQ(*calls, 1);
    advance(1);
    EXPECT_EQ(*calls, 1);

    qz::waitWithNode(node, 0, [calls = calls] { ++*calls; });  // made 0.01 s: never at once
    EXPECT_EQ(*calls, 1);
    advance(0.02);
    EXPECT_EQ(*calls, 2);
}

TEST_F(NodeHelpersTest, WaitWithNodeEndsWithItsNode) {
    auto node = Node::create();
    scene->addChild(node);
    platform::NodeHandle handle = node;
    qz::waitWithNode(node, 0.5, [calls = calls] { ++*calls; });
    advance(0.2);
    // Removal cleans up the node and ends the wait at 0.2 s. Dropping the last owner then frees
    // the node, which shows that the wait itself does not keep it alive.
    node->removeFromParent();  // cleaned up before the delay ends
    node.reset();
    advance(1);
    EXPECT_EQ(*calls, 0);
    EXPECT_TRUE(qz::isnull(handle));

    auto paused = Node::create();
    scene->addChild(paused);
    qz::waitWithNode(paused, 0.5, [calls = calls] { ++*calls; });
    // No time counts towards the delay during the pause, so the full 0.5 s is still to come after
    // resuming.
    qz::display::pauseNode(*paused);
    advance(1);
    EXPECT_EQ(*calls, 0);
    qz::display::resumeNode(*paused);
    advance(0.55);
    EXPECT_EQ(*calls, 1);
    EXPECT_THROW(qz::waitWithNode(nullptr, 1, [] {}), qz::Error);
}

// The first step hands 7 to next(), the wait holds it for 0.3 s and then passes it on unchanged. A
// wait whose node is cleaned up never calls next(), so the later steps do not run and the queue
// remains unfinished.
TEST_F(NodeHelpersTest, QueueWaitWithNodePassesValuesOnAndEndsWithItsNode) {
    auto node = Node::create();
    scene->addChild(node);
    std::vector<int> seen;
    auto queue = qz::Queue::create();
    queue->add([](qz::Queue& q, const qz::Args&) { q.next({7}); })
        .waitWithNode(node, 0.3)
        .add([&](qz::Queue& q, const qz::Args& values) {
            seen.push_back(qz::arg<int>(values, 0));
            q.next();
        })
        .waitWithNode(node, 0.3)
        .add([&](qz::Queue&, const qz::Args&) { seen.push_back(-1); });
    queue->start();
    // At 0.25 s the first wait is still running. At 0.35 s it has ended and the second has begun,
    // so removing the node then cuts off the second wait.
    advance(0.25);
    EXPECT_TRUE(seen.empty());
    advance(0.1);
    EXPECT_EQ(seen, (std::vector<int>{7}));
    node->removeFromParent();  // the second wait never ends
    node.reset();
    advance(1);
    EXPECT_EQ(seen, (std::vector<int>{7}));
    EXPECT_FALSE(queue->finished());
}

}  // namespace
