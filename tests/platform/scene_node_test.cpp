/*
 * Tests the node tree: child order, refusal of bad operations, ownership, transforms, inherited
 * display state, and removal while drawing. Parents hold their children by shared pointer and
 * handles are weak, so a test recognises a freed node by its handle turning null. Drawing tests
 * call visit() on the top node with a renderer of their own, and the action test steps the action
 * manager by hand, so no director frame is needed. The fixture resets the shared director around
 * each test because that action manager belongs to it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/actions/ActionManager.h"
#include "platform/actions/MoveBy.h"
#include "platform/scene/Director.h"
#include "platform/scene/Label.h"
#include "platform/scene/Layer.h"
#include "platform/scene/Node.h"
#include "platform/scene/NullRenderer.h"
#include "platform/scene/SceneError.h"
#include "platform/scene/Sprite.h"
#include "support/ClientTest.h"

using namespace platform;

namespace {

struct SceneNodeTest : testsupport::ClientTest {
    SceneNodeTest() { Director::shared().reset(); }
    ~SceneNodeTest() override { Director::shared().reset(); }
};

// Lets an expectation state the child order as text. It relies on getChildren() giving the
// children in z order.
std::vector<std::string> names(const Node& node) {
    std::vector<std::string> out;
    for (const auto& child : node.getChildren()) out.push_back(child->getName());
    return out;
}

TEST_F(SceneNodeTest, ChildrenAreOrderedByZThenArrivalAndFoundByNameAndTag) {
    auto root = Node::create();
    auto a = Node::create(), b = Node::create(), c = Node::create(), d = Node::create();
    root->addChild(a, 1, "a");
    root->addChild(b, 0, "b");
    root->addChild(c, 1, "c");
    // An integer as third argument is a tag, not a name, so the name is set separately.
    root->addChild(d, -1, 7);
    d->setName("d");
    // The z values are d -1, b 0, then a and c at 1, where the earlier arrival comes first.
    EXPECT_EQ(names(*root), (std::vector<std::string>{"d", "b", "a", "c"}));
    // Re-ordering to the same z moves a node behind its equals.
    a->setLocalZOrder(1);
    EXPECT_EQ(names(*root), (std::vector<std::string>{"d", "b", "c", "a"}));
    EXPECT_EQ(root->getChildByName("c"), c);
    EXPECT_EQ(root->getChildByTag(7), d);
    EXPECT_EQ(root->getChildByName("missing"), nullptr);
    EXPECT_EQ(root->getChildByName<Sprite>("c"), nullptr);  // wrong kind
    EXPECT_EQ(a->getParent(), root.get());
}

TEST_F(SceneNodeTest, BadTreeOperationsThrowOrLogAndLeaveTheTreeIntact) {
    auto root = Node::create();
    auto child = Node::create();
    auto other = Node::create();
    root->addChild(child);
    // A refused add must change nothing, which the counts and parents checked after these calls
    // confirm.
    EXPECT_THROW(root->addChild(nullptr), SceneError);
    EXPECT_THROW(root->addChild(child), SceneError);   // added twice
    EXPECT_THROW(other->addChild(child), SceneError);  // has another parent
    // If this were accepted, the two nodes would own each other, so neither would be freed and a
    // visit would never end.
    EXPECT_THROW(child->addChild(root), SceneError);   // a cycle
    EXPECT_THROW(root->addChild(root), SceneError);
    EXPECT_EQ(root->getChildrenCount(), 1u);
    EXPECT_EQ(child->getParent(), root.get());
    EXPECT_EQ(other->getChildrenCount(), 0u);

    // Removal is lenient where adding is strict: a node that is not a child gives a log entry, and
    // an unknown tag or name leaves the tree as it was.
    root->removeChild(other);
    EXPECT_TRUE(console.contains("not a child"));
    root->removeChildByTag(99);
    root->removeChildByName("nobody");
    EXPECT_EQ(root->getChildrenCount(), 1u);

    // NaN compares false with every number, so a plain range check can let it through, and it
    // would then spread into each transform computed from it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(child->setAnchorPoint({nan, 0}), SceneError);
    EXPECT_THROW(child->setAnchorPoint({0, std::numeric_limits<double>::infinity()}), SceneError);
    EXPECT_THROW(child->setPosition(nan, 0), SceneError);
    EXPECT_THROW(child->setContentSize({-1, 2}), SceneError);
    EXPECT_THROW(child->setScale(nan), SceneError);
    // The two rejected calls above left the old anchor in place, including the component that was
    // valid.
    EXPECT_EQ(child->getAnchorPoint(), Vec2(0, 0));
    child->setAnchorPoint({1.5, -0.5});  // outside 0..1 is legal
    EXPECT_EQ(child->getAnchorPoint(), Vec2(1.5, -0.5));
}

TEST_F(SceneNodeTest, RemovingWithoutCleanupKeepsTheNodeReusable) {
    auto root = Node::create();
    auto child = Node::create();
    root->addChild(child);
    // The parent link is cleared even without cleanup. Otherwise the later addChild would throw,
    // because the child would still have a parent.
    child->removeFromParentAndCleanup(false);
    EXPECT_EQ(child->getParent(), nullptr);
    auto other = Node::create();
    other->addChild(child);
    EXPECT_EQ(child->getParent(), other.get());
    // The local pointer keeps the child alive here, so its cleared parent can still be checked.
    other->removeAllChildren();
    EXPECT_EQ(other->getChildrenCount(), 0u);
    EXPECT_EQ(child->getParent(), nullptr);
}

TEST_F(SceneNodeTest, HandleExpiresWhenTheNodeIsFreedAndChildrenLoseTheirParent) {
    NodeHandle handle;
    auto child = Node::create();
    {
        // This local is the sole owner of root, so root is freed at the closing brace, while child
        // lives on through the outer variable.
        auto root = Node::create();
        root->addChild(child);
        handle = root->handle();
        EXPECT_FALSE(isNull(handle));
    }
    EXPECT_TRUE(isNull(handle));
    // getParent() returns a plain pointer, so a dying parent has to clear it in children that
    // outlive it, or it would dangle.
    EXPECT_EQ(child->getParent(), nullptr);
}

TEST_F(SceneNodeTest, KindNamesAreExactAndFieldsLiveWithTheNode) {
    EXPECT_STREQ(Node::create()->kindName(), "Node");
    EXPECT_STREQ(Layer::create()->kindName(), "Layer");
    // Held through the base type, so the name has to come from the object and not from the
    // pointer.
    const NodePtr sprite = Sprite::create();
    EXPECT_STREQ(sprite->kindName(), "Sprite");
    // The fields start as null and become an object with the first write by key.
    EXPECT_TRUE(sprite->fields().is_null());
    sprite->fields()["_is_move"] = true;
    sprite->fields()["_start_p"] = {{"x", 1}, {"y", 2}};
    EXPECT_TRUE(sprite->fields()["_is_move"].get<bool>());
    EXPECT_EQ(sprite->fields()["_start_p"]["y"], 2);
}

// One way to place a node. A negative scale mirrors it, and the rotation is in degrees, clockwise.
struct Placement {
    Vec2 anchor;
    bool ignoreAnchor;
    double sx, sy, rotation;
};

TEST_F(SceneNodeTest, NodeToWorldAndBackRoundTripsWithAnchorScaleAndRotation) {
    // The cases mix anchors outside 0..1, uneven scales, a mirrored axis and a turn past 180
    // degrees. No scale is 0, since such a transform has no inverse and could not make the round
    // trip.
    const Placement cases[] = {
        {{0, 0}, false, 1, 1, 0},     {{0.5, 0.5}, false, 2, 2, 0},      {{1, 0}, false, 1, 3, 90},
        {{0.5, 1}, true, 0.5, 2, 30}, {{0.25, 0.75}, false, -1, 1, -45}, {{2, -1}, false, 1.5, 0.5, 200},
    };
    for (const auto& c : cases) {
        auto parent = Node::create();
        // The parent is moved, scaled and turned as well, so world space differs from parent space
        // and the conversion has to pass through both levels.
        parent->setPosition(40, -20);
        parent->setScale(1.5);
        parent->setRotation(15);
        auto node = Node::create();
        node->setContentSize({100, 50});
        node->setAnchorPoint(c.anchor);
        node->ignoreAnchorPointForPosition(c.ignoreAnchor);
        node->setScale(c.sx, c.sy);
        node->setRotation(c.rotation);
        node->setPosition(30, 70);
        parent->addChild(node);
        // Two opposite corners and a point outside the node's box.
        for (const Vec2 p : {Vec2(0, 0), Vec2(100, 50), Vec2(-12.5, 33)}) {
            const Vec2 back = node->convertToNodeSpace(node->convertToWorldSpace(p));
            EXPECT_NEAR(back.x, p.x, 1e-9);
            EXPECT_NEAR(back.y, p.y, 1e-9);
        }
        // The anchor point is the pivot and lands on the position, shifted by itself when the
        // anchor is ignored for positioning (so an unscaled, unrotated node's corner sits there).
        const Vec2 ap = node->getAnchorPointInPoints();
        const Vec2 inParent = node->getNodeToParentTransform().apply(ap);
        // In the second case the anchor point is (50, 25) and lands on (30, 70). In the fourth it
        // is (50, 50) and the anchor is ignored, so it lands on (80, 120).
        const Vec2 expected = c.ignoreAnchor ? Vec2(30, 70) + ap : Vec2(30, 70);
        EXPECT_NEAR(inParent.x, expected.x, 1e-9);
        EXPECT_NEAR(inParent.y, expected.y, 1e-9);
        // The AR variants count from the anchor point instead of the lower left corner, so they
        // need a round trip of their own.
        const Vec2 ar = node->convertToNodeSpaceAR(node->convertToWorldSpaceAR({5, 6}));
        EXPECT_NEAR(ar.x, 5, 1e-9);
        EXPECT_NEAR(ar.y, 6, 1e-9);
    }
}

TEST_F(SceneNodeTest, BoundingBoxAndRotationDirection) {
    auto node = Node::create();
    node->setContentSize({100, 50});
    node->setAnchorPoint({0.5, 0.5});
    node->setPosition(200, 100);
    // The anchor at the centre puts the corner at 200 - 50 = 150 and 100 - 25 = 75.
    EXPECT_EQ(node->getBoundingBox(), Rect(150, 75, 100, 50));
    node->setScale(2);
    // Scaling works around the anchor, so the box grows on both sides: 200 - 100 = 100 and 100 -
    // 50 = 50.
    EXPECT_EQ(node->getBoundingBox(), Rect(100, 50, 200, 100));
    node->setScale(1);
    node->setRotation(90);  // clockwise: the right edge turns downwards
    const Rect box = node->getBoundingBox();
    // The turn swaps the sides to 50 x 100 around (200, 100), so the left edge is at 200 - 25 =
    // 175.
    EXPECT_NEAR(box.origin.x, 175, 1e-9);
    EXPECT_NEAR(box.size.width, 50, 1e-9);
    EXPECT_NEAR(box.size.height, 100, 1e-9);
    // The middle of the right edge lies 50 to the right of the anchor. After a clockwise quarter
    // turn it is 50 below it, at (200, 50).
    const Vec2 right = node->getNodeToParentTransform().apply({100, 25});
    EXPECT_NEAR(right.x, 200, 1e-9);
    EXPECT_NEAR(right.y, 50, 1e-9);
    EXPECT_TRUE(Rect(0, 0, 10, 10).containsPoint({10, 10}));  // edges included

    auto layer = Layer::create();  // placed by its lower left corner
    layer->setContentSize({100, 50});
    layer->setPosition(10, 20);
    EXPECT_EQ(layer->getBoundingBox(), Rect(10, 20, 100, 50));
}

TEST_F(SceneNodeTest, OpacityAndColourCascadeOnlyWhenTheParentAsks) {
    auto parent = Node::create();
    auto child = Node::create();
    parent->addChild(child);
    parent->setOpacity(128);
    parent->setColor({255, 0, 128});
    child->setOpacity(255);
    EXPECT_EQ(child->getDisplayedOpacity(), 255);
    // The switches are set after the child was added and after the parent got its values, so they
    // have to reach children that are already there.
    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    // The two opacities multiply: 255 * 128 / 255 = 128.
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(child->getDisplayedColor(), (Color3B{255, 0, 128}));
}

TEST_F(SceneNodeTest, GreyFilterCoversTheMarkedSubtreeAndLabelsNameTheirBitmapFont) {
    // Records, per drawn quad or text, whether the grey filter was on and which bitmap font it named.
    struct Recorder : NullRenderer {
        std::vector<std::pair<std::string, bool>> drawn;
        // A sprite whose image is missing passes the requested name on, which tells the sprites
        // apart without any image files.
        void drawQuad(const DrawQuad& quad) override { drawn.emplace_back(quad.missingName, isGrey()); }
        void drawText(const DrawText& text) override { drawn.emplace_back(text.bmFontFile, isGrey()); }
    };
    auto root = Node::create();
    auto greyed = Node::create();
    auto inside = Sprite::create("missing/inside.png");
    auto after = Sprite::create("missing/after.png");
    auto label = Label::createWithSystemFont("7", "", 20);
    // The label was made with a system font, yet its draw command has to carry this file name.
    label->setBMFontFilePath("font/blue_button_font.fnt");
    greyed->setGrey(true);
    greyed->addChild(inside);
    greyed->addChild(label);
    root->addChild(greyed);
    root->addChild(after);
    Recorder recorder;
    root->visit(recorder, AffineTransform(), 255, Color3B::white());
    // The last entry matters most: the filter has to be off again before the next sibling is
    // drawn.
    const std::vector<std::pair<std::string, bool>> expected = {
        {"missing/inside.png", true}, {"font/blue_button_font.fnt", true}, {"missing/after.png", false}};
    EXPECT_EQ(recorder.drawn, expected);
    EXPECT_FALSE(recorder.isGrey());
}

// Removes a sibling (or itself) while its parent draws the subtree.
class Remover : public Node {
public:
    void draw(Renderer&, const AffineTransform&, std::uint8_t, const Color3B&) override {
        // The locked pointer keeps the victim alive until the removal is done. That matters when
        // the victim is this node, which could otherwise be freed in the middle of its own draw().
        if (auto node = victim.lock()) node->removeFromParent();
    }
    // Weak, because second points at itself and a shared pointer would keep it alive for ever.
    NodeHandle victim;
};

TEST_F(SceneNodeTest, ChildrenRemovedOneByOneLeaveTheOthersInOrderAndAreFreedAtOnce) {
    auto parent = Node::create();
    std::vector<NodeHandle> handles;
    for (int i = 0; i < 8; ++i) {
        auto child = Node::create();
        child->setName(std::to_string(i));
        parent->addChild(child, i % 2);  // odd ones after the even ones
        handles.push_back(child);
    }
    ASSERT_EQ(names(*parent), (std::vector<std::string>{"0", "2", "4", "6", "1", "3", "5", "7"}));
    // Takes one from the middle, the last and the first. The temporary from lock() ends with the
    // statement, so the node is freed right there.
    for (int i : {2, 7, 0}) handles[static_cast<std::size_t>(i)].lock()->removeFromParent();
    EXPECT_TRUE(isNull(handles[2]));  // nothing else held it
    EXPECT_EQ(parent->getChildrenCount(), 5u);
    parent->removeChildByName("3");
    parent->addChild(Node::create(), 0, "new");
    EXPECT_EQ(parent->getChildrenCount(), 5u);
    // The new node has z 0, so it goes behind 4 and 6 but before the odd ones at z 1. One removed
    // and one added keep the count at 5.
    EXPECT_EQ(names(*parent), (std::vector<std::string>{"4", "6", "new", "1", "5"}));
    parent->removeChild(handles[4].lock());
    // Node 4 was freed at the end of the line above, so lock() gives null here. removeChild has to
    // accept that, whereas addChild throws on null.
    parent->removeChild(handles[4].lock());  // not a child any more: a warning, no change
    EXPECT_EQ(names(*parent), (std::vector<std::string>{"6", "new", "1", "5"}));
    parent->removeAllChildren();
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST_F(SceneNodeTest, AChildRemovedWhileItsParentDrawsIsSkipped) {
    auto parent = Node::create();
    auto first = Node::make<Remover>();
    auto second = Node::make<Remover>();
    auto third = Node::create();
    for (const auto& [node, name] :
         {std::pair<NodePtr, const char*>{first, "first"}, {second, "second"}, {third, "third"}}) {
        node->setName(name);
        parent->addChild(node);
    }
    // The local pointers keep these nodes alive, so the test is about skipping removed children
    // and not about their lifetime.
    first->victim = third;    // a later sibling
    second->victim = second;  // itself
    NullRenderer renderer;
    parent->visit(renderer, AffineTransform(), 255, Color3B::white());
    // First removes third before its turn comes, then second is drawn and removes itself.
    EXPECT_EQ(names(*parent), (std::vector<std::string>{"first"}));
    std::vector<Node*> order;
    parent->collectInDrawOrder(order);
    // The collected list includes the parent, so it holds parent and first.
    EXPECT_EQ(order.size(), 2u);
}

TEST_F(SceneNodeTest, StoppingTheActionsOfSomeNodesLeavesTheOthersRunning) {
    Director& director = Director::shared();
    ActionManager& actions = director.actionManager();
    std::vector<NodePtr> nodes;
    for (int i = 0; i < 40; ++i) {
        nodes.push_back(Node::create());
        nodes.back()->runAction(MoveBy::create(1, {10, 0}));
        // These nodes are in no running scene, so the test resumes their targets itself to let the
        // actions advance.
        actions.resumeTarget(nodes.back().get());
    }
    // Stopping every other node leaves gaps all through the manager's targets, so the later checks
    // show whether the remaining ones still move the right nodes.
    for (int i = 0; i < 40; i += 2) nodes[static_cast<std::size_t>(i)]->stopAllActions();
    nodes[1]->stopAllActions();
    // 20 even nodes and node 1 are stopped: 40 - 21 = 19.
    EXPECT_EQ(actions.getNumberOfRunningActions(), 19u);
    nodes[3]->runAction(MoveBy::create(1, {10, 0}));  // a second action on a running target
    nodes[0]->runAction(MoveBy::create(1, {10, 0}));  // a target that ran out and starts again
    // Node 0 had no action left after its stop, so it is resumed again just as at the start.
    actions.resumeTarget(nodes[0].get());
    // Half of a one-second move by 10 is 5.
    actions.update(0.5);
    EXPECT_DOUBLE_EQ(nodes[0]->getPositionX(), 5);
    EXPECT_DOUBLE_EQ(nodes[2]->getPositionX(), 0);
    // Two relative moves on one target add up: 5 + 5 = 10.
    EXPECT_DOUBLE_EQ(nodes[3]->getPositionX(), 10);
    EXPECT_DOUBLE_EQ(nodes[5]->getPositionX(), 5);
    EXPECT_EQ(nodes[1]->getNumberOfRunningActions(), 0u);
    // The 19 that were left plus the two added since. None has finished, as half of their time
    // remains.
    EXPECT_EQ(actions.getNumberOfRunningActions(), 21u);
}

}  // namespace
