/*
 * Checks the helpers that add behaviour to scene nodes: wrapping, per-node state, chained setters,
 * timers, event hooks, script handlers, sprite textures and the scroll bar. NodeExt, SpriteExt and
 * ScrollViewExt are light handles made on the spot around a node, while what they set up stays
 * with the node and is found again by the next handle. The fixture resets the shared Director,
 * ties it to the test clock and runs a scene; time then passes only when a test advances the
 * clock. Nodes generally have to be in that running scene before their timers or events are
 * expected to fire.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/Display.h"
#include "lib/NodeExt.h"
#include "lib/ScrollViewExt.h"
#include "lib/SpriteExt.h"
#include "platform/scene/Director.h"
#include "platform/scene/ScrollView.h"
#include "platform/scene/SpriteFrameCache.h"
#include "platform/scene/TextureCache.h"
#include "platform/touch/Touch.h"
#include "support/ClientTest.h"

namespace {

using platform::Director;
using platform::Node;
using platform::NodeEvent;
using platform::Vec2;
using qz::NodeExt;
using Log = std::vector<std::string>;
namespace display = qz::display;

class NodeExtTest : public testsupport::ClientTest {
protected:
    // The Director is shared by the whole process, so it is reset before use to drop whatever an
    // earlier test left. One frame passes after the scene is handed over, so test bodies start
    // with the scene already running.
    NodeExtTest() {
        Director::shared().reset();
        Director::shared().attachTo(clock);
        display::load();
        scene = platform::Scene::create();
        Director::shared().runWithScene(scene);
        clock.advance(1.0 / 60);
    }
    // Resets the Director while the clock it is attached to still exists, since the base class is
    // destroyed after this.
    ~NodeExtTest() override { Director::shared().reset(); }

    // Time moves in steps of 0.01 s, so a timer can fire slightly after its nominal time. That is
    // why the tests advance a little beyond a deadline, such as 1.05 s for a tick due at 1.0 s.
    void advance(double seconds) { clock.advance(seconds, 0.01); }
    // The callback holds its own share of the log, so it stays valid even if a node keeps it
    // longer than the test body runs.
    std::function<void()> note(const std::string& what) {
        return [log = log, what] { log->push_back(what); };
    }

    platform::ScenePtr scene;
    std::shared_ptr<Log> log = std::make_shared<Log>();
};

TEST_F(NodeExtTest, ExtendKeepsFieldsAndAWrappedNodeIsLeftUntouched) {
    auto fresh = Node::create();
    NodeExt::extend(fresh);
    EXPECT_TRUE(NodeExt::isWrapped(*fresh));
    EXPECT_EQ(NodeExt::family(*fresh), qz::NodeFamily::Node);
    // Comparing the whole record shows that the mark is the one field extend() adds to a plain
    // node.
    EXPECT_EQ(fresh->fields(), (qz::Json{{"__iswarped", true}}));

    auto sprite = platform::Sprite::create();
    sprite->fields()["name"] = "hero";
    qz::SpriteExt::extend(sprite);
    EXPECT_EQ(NodeExt::family(*sprite), qz::NodeFamily::Sprite);
    EXPECT_FALSE(NodeExt::isWrapped(*sprite));  // the other families set no mark
    EXPECT_EQ(sprite->fields()["name"], "hero");

    // warpNode on a wrapped node returns it as it is, fields and family included.
    auto node = display::warpNode(Node::create());
    node->fields()["kept"] = 1;
    // Sets a family that differs from the one warpNode gives a plain node, so a second wrapping
    // would be noticed by the check below.
    qz::NodeExt::setFamily(*node, qz::NodeFamily::ScrollView);
    EXPECT_EQ(display::warpNode(node), node);
    EXPECT_EQ(node->fields()["kept"], 1);
    EXPECT_EQ(NodeExt::family(*node), qz::NodeFamily::ScrollView);
}

// A node on the stack has no shared_ptr owner, so the helpers cannot get a share of it or watch
// its lifetime. Both ways in from a reference refuse it, and so does the constructor given a null
// pointer.
TEST_F(NodeExtTest, ANodeNotHeldByASharedPtrIsRefused) {
    Node loose;
    EXPECT_THROW(NodeExt{loose}, qz::Error);
    EXPECT_THROW(NodeExt::state(loose), qz::Error);
    EXPECT_THROW(NodeExt(platform::NodePtr()), qz::Error);
}

// The state is the node's own: what it holds goes when the node does, and a new node starts bare.
TEST_F(NodeExtTest, StateIsFreedWithItsNode) {
    // The hook, the script handler and the tap callback each hold a copy of this token. Once the
    // local one is reset they are its sole owners, so the weak pointer expires only if all three
    // have been freed with the node.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> held = token;
    auto node = Node::create();
    NodeExt(node).setHook(NodeEvent::Enter, [token] {}).addScriptHandler(1, [token](const auto&) {});
    NodeExt(node).makeTap([token] {});
    token.reset();
    ASSERT_FALSE(held.expired());
    ASSERT_NE(NodeExt::findState(*node), nullptr);

    node.reset();
    EXPECT_TRUE(held.expired());
    auto next = Node::create();
    // findState() looks without creating, so a node that was never extended gives null and has no
    // family.
    EXPECT_EQ(NodeExt::findState(*next), nullptr);
    EXPECT_EQ(NodeExt::family(*next), qz::NodeFamily::None);
}

TEST_F(NodeExtTest, ChainingSettersPlaceTheNode) {
    auto parent = Node::create();
    auto node = Node::create();
    // Turned on beforehand to show that align() turns it off; with the flag on, the anchor would
    // not count when the node is placed.
    node->ignoreAnchorPointForPosition(true);
    // The order of the chain matters for the z order: addTo() comes last and its 2 replaces the 4
    // set by zorder(). The 9 is the tag.
    NodeExt(node).size(40, 30).align(display::TOP_RIGHT, 10, 20).zorder(4).hide().addTo(*parent, 2, 9);
    EXPECT_FALSE(node->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(node->getAnchorPoint(), Vec2(1, 1));
    EXPECT_EQ(node->getPosition(), Vec2(10, 20));
    EXPECT_EQ(node->getContentSize(), platform::Size(40, 30));
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->getParent(), parent.get());
    EXPECT_EQ(node->getLocalZOrder(), 2);
    EXPECT_EQ(node->getTag(), 9);

    NodeExt(node).align(display::BOTTOM_LEFT).show();
    EXPECT_EQ(node->getPosition(), Vec2(10, 20));  // without x and y the position stays
    EXPECT_EQ(node->getAnchorPoint(), Vec2(0, 0));
    NodeExt(node).center();
    EXPECT_EQ(node->getAnchorPoint(), Vec2(0.5, 0.5));
    EXPECT_EQ(node->getPosition(), Vec2(display::cx(), display::cy()));
    // 0 stands for no alignment and is refused instead of falling back to a default.
    EXPECT_THROW(NodeExt(node).align(0), qz::Error);
}

TEST_F(NodeExtTest, NodeTimersAreNodeActions) {
    auto node = Node::create();
    scene->addChild(node);
    NodeExt ext(node);
    auto repeating = ext.schedule(note("tick"), 0.5);
    ext.performWithDelay(note("once"), 0.3);
    // In 1.05 s the single call comes at 0.3 s and the repeating one at 0.5 s and 1.0 s, which
    // gives the three entries in this order.
    advance(1.05);
    EXPECT_EQ(*log, (Log{"once", "tick", "tick"}));

    display::pauseNode(*node);
    advance(2);
    EXPECT_EQ(log->size(), 3u);
    // The pause keeps the 0.05 s already counted towards the next tick, so 0.5 s after resuming is
    // enough for one more call and too little for two.
    display::resumeNode(*node);
    advance(0.5);
    EXPECT_EQ(log->size(), 4u);

    // schedule() returns the action itself, so a single timer can be stopped through the node
    // without touching the others.
    node->stopAction(repeating);
    advance(2);
    EXPECT_EQ(log->size(), 4u);

    ext.schedule(note("tick"), 0.5);
    ext.removeAllActions();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);

    ext.schedule(note("tick"), 0.5);
    ext.remove();  // clean-up ends the timers
    advance(2);
    EXPECT_EQ(log->size(), 4u);
}

// Taking a node out of its parent and cleaning it up are separate steps. Without the clean-up the
// pending action stays on the node, ready for when it is added again; a plain remove() also ends
// the actions.
TEST_F(NodeExtTest, RemoveWithoutCleanupKeepsTheActions) {
    auto node = Node::create();
    scene->addChild(node);
    NodeExt(node).performWithDelay([] {}, 5);
    NodeExt(node).remove(false);
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    NodeExt(node).remove();  // no parent: nothing

    // The handle does not own the node, so leaving the inner block frees it. remove() on such a
    // handle has to notice this and must not touch the freed node.
    platform::NodeHandle gone;
    {
        auto temp = Node::create();
        gone = temp;
    }
    NodeExt::remove(gone);  // freed already: nothing
}

// A node whose class brings its own event methods through NodeHooks. They write to the shared log,
// so their order can be compared with that of hooks set on the single node.
struct HookedNode : Node, qz::NodeHooks {
    explicit HookedNode(std::shared_ptr<Log> log) : log(std::move(log)) {}
    void onNodeEnter() override { log->push_back("class enter"); }
    void onNodeExit() override { log->push_back("class exit"); }
    void onNodeCleanup() override { log->push_back("class cleanup"); }
    std::shared_ptr<Log> log;
};

// A hook set on the node takes the place of the class's method for that event: once the Enter hook
// is set, entering logs "node enter" without "class enter", while exit and clean-up still reach
// the class.
TEST_F(NodeExtTest, TheHookDispatcherRunsTheNodesHooksThenTheClasss) {
    auto node = Node::make<HookedNode>(log);
    NodeExt(node).setNodeEventEnabled(true);
    scene->addChild(node);
    // Removal without clean-up raises the exit event but no clean-up event; the plain
    // removeFromParent() further down raises both.
    node->removeFromParentAndCleanup(false);
    EXPECT_EQ(*log, (Log{"class enter", "class exit"}));

    log->clear();
    NodeExt(node).setHook(NodeEvent::Enter, note("node enter"));
    scene->addChild(node);
    node->removeFromParent();
    EXPECT_EQ(*log, (Log{"node enter", "class exit", "class cleanup"}));

    log->clear();
    // Switching events off silences the node's hook as well as the class's methods. The node then
    // stays in the scene, so the next removal gives exit events only.
    NodeExt(node).setNodeEventEnabled(false);
    scene->addChild(node);
    EXPECT_TRUE(log->empty());

    // A listener passed here replaces the default dispatcher, so "class exit" is missing below. It
    // gets the raw events, including exitTransitionStart, which comes before exit.
    NodeExt(node).setNodeEventEnabled(true,
                                      [log = log](Node&, NodeEvent e) { log->push_back(platform::nodeEventName(e)); });
    node->removeFromParentAndCleanup(false);
    EXPECT_EQ(*log, (Log{"exitTransitionStart", "exit"}));
}

TEST_F(NodeExtTest, RemoveChildIfExist) {
    auto parent = Node::create();
    auto child = Node::create();
    parent->addChild(child, 0, std::string("kid"));
    NodeExt(parent).removeChildIfExist("nobody");
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    NodeExt(parent).removeChildIfExist("kid");
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

// The node covers 5 to 15 on both axes and the borders belong to it, so (15, 15) is inside and
// (15, 15.1) is not. A hidden ancestor or the node's own hidden flag makes the answer false, but
// hasVisibleParent() looks at the ancestors alone.
TEST_F(NodeExtTest, RegionTestIncludesTheEdgesAndNeedsVisibility) {
    auto parent = Node::create();
    auto node = Node::create();
    node->setContentSize(10, 10);
    node->setPosition(5, 5);
    parent->addChild(node);
    NodeExt ext(node);
    for (Vec2 p : {Vec2(5, 5), Vec2(15, 15), Vec2(10, 5)}) EXPECT_TRUE(ext.isInRegion(p)) << p.x << "," << p.y;
    for (Vec2 p : {Vec2(4.9, 5), Vec2(15, 15.1)}) EXPECT_FALSE(ext.isInRegion(p)) << p.x << "," << p.y;
    parent->setVisible(false);
    EXPECT_FALSE(ext.hasVisibleParent());
    EXPECT_FALSE(ext.isInRegion({10, 10}));
    parent->setVisible(true);
    node->setVisible(false);
    EXPECT_TRUE(ext.hasVisibleParent());
    EXPECT_FALSE(ext.isInRegion({10, 10}));
}

// The kind is told by kindName(), not by inheritance: a class derived from ScrollView that gives
// another name is passed over. Without a parent scroll view there is nothing to clip the touch, so
// touchInScrollview() accepts even (500, 500), far outside the 50 x 50 table.
TEST_F(NodeExtTest, OnlyAPlainScrollViewCountsAsTheParentScrollView) {
    struct TableLike : platform::ScrollView {
        const char* kindName() const override { return "TableView"; }
    };
    auto table = Node::make<TableLike>();
    table->setViewSize({50, 50});
    auto item = Node::create();
    table->addChild(item);
    EXPECT_EQ(NodeExt(item).getParentScrollView(), nullptr);
    EXPECT_TRUE(NodeExt(item).touchInScrollview(platform::Touch(0, {500, 500})));

    auto plain = platform::ScrollView::create({50, 50});
    auto inner = Node::create();
    plain->addChild(inner);
    EXPECT_EQ(NodeExt(inner).getParentScrollView(), plain.get());
    EXPECT_FALSE(NodeExt(inner).touchInScrollview(platform::Touch(0, {500, 500})));
    EXPECT_TRUE(NodeExt(inner).touchInScrollview(platform::Touch(0, {25, 25})));
}

TEST_F(NodeExtTest, ScriptHandlersAndOneShotHandlers) {
    auto node = Node::create();
    NodeExt ext(node);
    ext.addScriptHandler(1, [log = log](const std::vector<std::any>&) { log->push_back("always"); });
    // std::any_cast needs the exact stored type, so callers must pass a std::string and not a
    // plain literal.
    ext.oneScriptHandler(2, [log = log](const std::vector<std::any>& args) {
        log->push_back("once " + std::any_cast<std::string>(args.at(0)));
    });
    // The second round finds no handler for 2, because it was removed after its first run; running
    // an event without a handler does nothing.
    for (int i = 0; i < 2; ++i) {
        ext.runScriptHandler(1);
        ext.runScriptHandler(2, {std::string("x")});
    }
    EXPECT_EQ(*log, (Log{"always", "once x", "always"}));
    EXPECT_FALSE(ext.hasScriptHandler(2));
    ext.removeScriptHandler(1);
    EXPECT_FALSE(ext.hasScriptHandler(1));
}

// Methods are looked up by the node's exact kind name. A Sprite is a Node in C++, yet "probe"
// registered for "Node" is not found on it, and an unknown name throws as well.
TEST_F(NodeExtTest, CallBaseMethodFindsOnlyTheExactKindsOwn) {
    NodeExt::registerBaseMethod(
        "Node", "probe", [](Node& n, const std::vector<std::any>&) -> std::any { return std::string(n.kindName()); });
    EXPECT_EQ(std::any_cast<std::string>(NodeExt(Node::create()).callBaseMethod("probe")), "Node");
    EXPECT_THROW(NodeExt(platform::Sprite::create()).callBaseMethod("probe"), qz::Error);  // inherited: not found
    EXPECT_THROW(NodeExt(Node::create()).callBaseMethod("missing"), qz::Error);
}

// The name is first taken as a frame name and then as a texture name. When neither is known the
// sprite ends without a texture and remembers the name, so a missing picture does not throw.
TEST_F(NodeExtTest, SetTextureFromFrameCachePrefersTheFrame) {
    auto sheet = platform::TextureCache::shared().addTexture("sheet.png", 64, 32);
    platform::SpriteFrameCache::shared().addSpriteFrame(platform::SpriteFrame::create(sheet, {0, 0, 16, 16}), "icon");
    auto file = platform::TextureCache::shared().addTexture("icon.png", 8, 8);
    auto sprite = qz::SpriteExt::extend(platform::Sprite::create());
    qz::SpriteExt ext(sprite);

    ext.setTextureFromFrameCache("icon");
    EXPECT_EQ(sprite->getTexture(), sheet);  // the frame's whole texture
    ext.setTextureFromFrameCache("icon.png");
    EXPECT_EQ(sprite->getTexture(), file);
    ext.setTextureFromFrameCache("nothing.png");
    EXPECT_EQ(sprite->getTexture(), nullptr);
    EXPECT_EQ(sprite->getMissingName(), "nothing.png");
}

// --- the scroll bar ---------------------------------------------------------------------------------

// A vertical 100 x 200 view at (300, 100) placed by its lower left corner, with 600 of content.
class ScrollBarTest : public NodeExtTest {
protected:
    // The direction, position and parent are set before initBar(), because it makes a bar for a
    // vertical view only, places it by the view's position and hangs it on the view's parent.
    ScrollBarTest() {
        view = qz::ScrollViewExt::extend(platform::ScrollView::create({100, 200}));
        view->setDirection(platform::ScrollView::Direction::Vertical);
        view->setPosition(300, 100);
        view->setContentSize({100, 600});
        scene->addChild(view);
        qz::ScrollViewExt(view).initBar();
        // The state holds weak pointers and the scene owns the two sprites. Locking them here
        // keeps both alive for the checks of the test.
        thumb = NodeExt(view).state().barSp.lock();
        track = NodeExt(view).state().barBgSp.lock();
    }
    double thumbBottom() const { return thumb->getBoundingBox().getMinY(); }

    platform::ScrollViewPtr view;
    platform::NodePtr thumb;
    platform::NodePtr track;
};

TEST_F(ScrollBarTest, BarStandsOutsideTheLeftEdgeWithTheThumbOverTheTrack) {
    ASSERT_TRUE(thumb && track);
    EXPECT_EQ(NodeExt(view).state().originBarPos, Vec2(300, 100));
    EXPECT_EQ(thumb->getParent(), scene.get());
    // The track is 10 wide and ends where the view begins, so its left edge is 300 - 10 = 290. It
    // has the view's full height of 200.
    EXPECT_EQ(track->getBoundingBox(), platform::Rect(290, 100, 10, 200));
    EXPECT_EQ(thumb->getContentSize(), platform::Size(10, 20));
    EXPECT_TRUE(NodeExt::isWrapped(*thumb));
    const auto& children = scene->getChildren();
    // Gives the place in the scene's child list, which decides the drawing order between children
    // of equal z order.
    auto at = [&](const platform::NodePtr& n) {
        return std::find(children.begin(), children.end(), n) - children.begin();
    };
    EXPECT_LT(at(track), at(thumb));  // drawn first

    const std::size_t count = scene->getChildrenCount();
    qz::ScrollViewExt(view).makeBar();  // a second bar is not made
    EXPECT_EQ(scene->getChildrenCount(), count);
}

// The thumb's bottom is 100 + 200 * (-offset / 400), where 400 is the content's height less the
// view's: an offset of -200 gives 200. At the very top this would be 300, so the thumb is held
// back to end level with the track.
TEST_F(ScrollBarTest, ThumbFollowsTheOffsetAndStaysWhenPulledPastAnEnd) {
    qz::ScrollViewExt ext(view);
    ext.scrollToTop();
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -400));
    EXPECT_DOUBLE_EQ(thumb->getBoundingBox().getMaxY(), track->getBoundingBox().getMaxY());
    view->setContentOffset({0, -200});
    EXPECT_DOUBLE_EQ(thumbBottom(), 200);
    ext.scrollToBottom();
    EXPECT_DOUBLE_EQ(thumbBottom(), track->getBoundingBox().getMinY());

    view->setContentOffset({0, 50});  // pulled past the bottom
    EXPECT_DOUBLE_EQ(thumbBottom(), 100);
    view->setContentOffset({0, -250});
    // An offset outside -400 to 0 leaves the thumb where it was and does not move it to the end.
    // The last valid offset was -250, so the bottom stays at 225.
    view->setContentOffset({0, -450});  // pulled past the top
    EXPECT_DOUBLE_EQ(thumbBottom(), 100 + 200 * 250.0 / 400);
}

TEST_F(ScrollBarTest, HiddenWhileTheContentFitsAndShownOnceItGrows) {
    // The content is now 150 high in a view of 200, so there is nothing to scroll. An offset is
    // set after each change of size, so that the bar has had an update before it is checked.
    view->setContentSize({100, 150});
    view->setContentOffset({0, 0});
    EXPECT_FALSE(thumb->isVisible());
    EXPECT_FALSE(track->isVisible());
    view->setContentSize({100, 600});
    view->setContentOffset({0, -100});
    EXPECT_TRUE(thumb->isVisible());
    EXPECT_TRUE(track->isVisible());
}

TEST_F(ScrollBarTest, OnlyAVerticalViewGetsABar) {
    auto wide = qz::ScrollViewExt::extend(platform::ScrollView::create({100, 100}));
    wide->setDirection(platform::ScrollView::Direction::Horizontal);
    scene->addChild(wide);
    // initBar() quietly makes nothing for a horizontal view, whereas makeBar() throws for the view
    // below, which was neither extended nor given a parent.
    qz::ScrollViewExt(wide).initBar();
    EXPECT_EQ(NodeExt(wide).state().barSp.lock(), nullptr);
    auto orphan = platform::ScrollView::create({100, 100});
    EXPECT_THROW(qz::ScrollViewExt(orphan).makeBar(), qz::Error);
}

TEST_F(ScrollBarTest, ScrollToOperations) {
    qz::ScrollViewExt ext(view);
    view->setContentSize({300, 600});
    // The right end is the view's width less the content's: 100 - 300 = -200.
    ext.scrollToRight();
    EXPECT_EQ(view->getContentOffset(), Vec2(-200, 0));
    ext.scrollToLeft();
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0));
    // The offset is half the view less the wanted point: 50 - 50 = 0 and 100 - 300 = -200.
    ext.scrollToCenter({50, 300});
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -200));
    ext.scrollToCenter({1000, 1000});  // kept within the content
    EXPECT_EQ(view->getContentOffset(), Vec2(-200, -400));
    view->setContentSize({50, 80});  // smaller than the view: against its right and top edges
    // The point asks for 40 and 90, but the limits are now the spare room, 100 - 50 = 50 and 200 -
    // 80 = 120. These win over 0, so the content rests against the far edges.
    ext.scrollToCenter({10, 10});
    EXPECT_EQ(view->getContentOffset(), Vec2(50, 120));
}

}  // namespace
