/*
 * Checks that graying a node marks that node alone, while the plural forms walk the whole subtree.
 * Each test builds a small tree of mixed node kinds, grays it from the root and looks at the nodes
 * one by one. The state is read through the node's own flag, the helper's query and, in the
 * subtree test, the script field behind it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/scene/Label.h"
#include "platform/scene/Sprite.h"
#include "support/ClientTest.h"
#include "views/common/ColorUtil.h"

namespace {

using platform::Node;
using platform::NodePtr;
using qz::ColorUtil;

// A container holding a plain node with a label under it, and a sprite: only one leaf is a sprite.
struct Tree {
    NodePtr root = Node::create();
    NodePtr holder = Node::create();
    NodePtr label = platform::Label::createWithSystemFont("x", "sans", 20);
    NodePtr sprite = platform::Sprite::create();
    Tree() {
        root->addChild(holder);
        holder->addChild(label);
        root->addChild(sprite);
    }
    // The raw pointers are good only as long as the Tree they come from.
    std::vector<Node*> all() const { return {root.get(), holder.get(), label.get(), sprite.get()}; }
};

using ColorUtilTest = testsupport::ClientTest;

TEST_F(ColorUtilTest, AddGraysReachesEveryDescendantWhateverItsKind) {
    Tree t;
    ColorUtil::addGrays(*t.root);
    for (Node* n : t.all()) {
        EXPECT_TRUE(n->isGreyAlone()) << n->kindName();
        EXPECT_TRUE(ColorUtil::isGray(*n)) << n->kindName();
        EXPECT_EQ(n->fields()["_isGray"], true);
    }
    ColorUtil::removeGrays(*t.root);
    for (Node* n : t.all()) {
        EXPECT_FALSE(n->isGreyAlone()) << n->kindName();
        // Removing the gray leaves the field in place with the value false; it is not erased.
        EXPECT_EQ(n->fields()["_isGray"], false);
    }
}

TEST_F(ColorUtilTest, AddGrayOnAParentLeavesItsChildrenInColour) {
    Tree t;
    ColorUtil::addGray(*t.root);
    EXPECT_TRUE(ColorUtil::isGray(*t.root));
    for (Node* n : {t.holder.get(), t.label.get(), t.sprite.get()}) {
        EXPECT_FALSE(n->isGreyAlone()) << n->kindName();
        // The query does not look at parents: a child under a gray root still answers false.
        EXPECT_FALSE(ColorUtil::isGray(*n));
    }
    ColorUtil::removeGray(*t.root);
    EXPECT_FALSE(t.root->isGreyAlone());
    EXPECT_FALSE(ColorUtil::isGray(*t.root));
}

}  // namespace
