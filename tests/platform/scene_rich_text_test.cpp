#include <gtest/gtest.h>

#include <vector>

#include "platform/scene/Node.h"
#include "platform/scene/RichText.h"
#include "platform/scene/SceneError.h"
#include "support/ClientTest.h"

using namespace platform;

namespace {

struct RichTextTest : testsupport::ClientTest {};

NodePtr box(double w, double h) {
    auto n = Node::create();
    n->setContentSize(w, h);
    return n;
}

// Lower left corners, which the layout places whatever the anchor.
Vec2 corner(const NodePtr& n) {
    const Rect b = n->getBoundingBox();
    return {b.getMinX(), b.getMinY()};
}

TEST_F(RichTextTest, FillsRowsFromTheTopAndWrapsWhatDoesNotFit) {
    auto text = RichText::create();
    text->setContentSize(100, 200);
    const std::vector<NodePtr> e = {box(60, 20), box(40, 30), box(50, 10), box(120, 40), box(10, 10)};
    e[1]->setAnchorPoint({0.5, 0.5});  // anchors are kept and counted for
    for (const auto& n : e) text->pushBackElement(n);

    // Rows: 60+40 fills the first exactly; 50 then 120 does not fit; 120 alone is wider than the
    // box and keeps its own row; 10 follows it on a new row.
    const std::vector<std::size_t> rows = {2, 1, 1, 1};
    EXPECT_EQ(text->getRowSizes(), rows);
    EXPECT_EQ(corner(e[0]), Vec2(0, 170));  // the first row is 30 high (its tallest), bottoms aligned
    EXPECT_EQ(corner(e[1]), Vec2(60, 170));
    EXPECT_EQ(e[1]->getAnchorPoint(), Vec2(0.5, 0.5));
    EXPECT_EQ(corner(e[2]), Vec2(0, 160));
    EXPECT_EQ(corner(e[3]), Vec2(0, 120));
    EXPECT_EQ(corner(e[4]), Vec2(0, 110));
    EXPECT_EQ(text->getContentSize(), Size(100, 200));  // fixed, whatever the content
    EXPECT_STREQ(text->kindName(), "RichText");
}

TEST_F(RichTextTest, LaysOutAgainOnEveryChange) {
    auto text = RichText::create();
    text->setContentSize(100, 50);
    auto a = box(50, 10), b = box(50, 20), c = box(30, 10);
    text->pushBackElement(a);
    text->pushBackElement(b);
    EXPECT_EQ(corner(b), Vec2(50, 30));
    text->insertElement(c, 0);  // 30 + 50 fit, 50 more does not
    EXPECT_EQ(corner(a), Vec2(30, 40));
    EXPECT_EQ(corner(b), Vec2(0, 20));
    text->setContentSize(Size(200, 50));
    EXPECT_EQ(corner(b), Vec2(80, 30));
    text->removeElement(0);
    EXPECT_EQ(corner(a), Vec2(0, 30));
    EXPECT_EQ(a->getParent(), text.get());
    EXPECT_EQ(c->getParent(), nullptr);
    EXPECT_THROW(text->pushBackElement(nullptr), SceneError);
    EXPECT_THROW(text->pushBackElement(a), SceneError);  // already inside
    EXPECT_EQ(text->getElementCount(), 2u);
}

}  // namespace
