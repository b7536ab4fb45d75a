/*
 * Checks the grid, horizontal, vertical and paged list builders by building real nodes and
 * comparing their sizes, positions and tags with numbers worked out by hand. Items are the
 * integers from 1 to n, so an item's value equals its index and the tag its cell gets. Makers
 * return plain boxes of a given size, and one kind counts its calls to reveal when a scrolling
 * list builds cells. Lists are scrolled by setting the content offset, pagers by injected touches.
 * y grows upward, so a top row has the largest y.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "lib/Error.h"
#include "platform/scene/Director.h"
#include "platform/touch/TouchInjector.h"
#include "support/SceneTest.h"
#include "views/common/helper.h"

namespace {

using platform::Node;
using platform::NodePtr;
using platform::Size;
using platform::Vec2;
using qz::helper;
using qz::Json;

Json itemsOf(int n) {
    Json items = Json::array();
    for (int i = 1; i <= n; ++i) items.push_back(i);
    return items;
}

NodePtr box(const Size& size) {
    auto node = Node::create();
    node->setContentSize(size);
    return node;
}

class ListBuildersTest : public testsupport::SceneTest {
protected:
    // Cells of one size, counting the maker's calls.
    helper::CellMaker cells(Size size) {
        // Captures the fixture, because a list goes on calling its maker while it scrolls; the
        // view must not be scrolled after the fixture is gone.
        return [this, size](const Json&, int) {
            ++made;
            return box(size);
        };
    }
    helper::GridCellMaker gridCells(Size size) {
        return [size](const Json&, int, Node&) { return helper::GridCell{box(size)}; };
    }
    // Tag -> x (or y) of the cells the view holds.
    static std::map<int, double> held(const platform::ScrollView& view, bool x = true) {
        // Keyed by tag, so the order of the children does not matter to a comparison, but two
        // cells with the same tag would show up as one.
        std::map<int, double> out;
        for (const auto& c : view.getContainer()->getChildren())
            out[c->getTag()] = x ? c->getPositionX() : c->getPositionY();
        return out;
    }
    int made = 0;
};

TEST_F(ListBuildersTest, GridBoxRowsColumnsAndSizingModes) {
    struct Case {
        const char* name;
        int items;
        Json conf;
        const char* mode;
        Size cell;
        Size box;
        std::vector<Vec2> positions;
    };
    // In the first case five cells in 2 columns need 3 rows: 2 * 50 + 10 = 110 wide and 3 * 30 =
    // 90 high, with the top row at 90 - 30 = 60. "auto" shrinks the box to the columns and rows in
    // use, while "fixed" keeps room for the full 5x2. "adapt" derives the gap from the target
    // size: (400 - 3 * 100) / 2 = 50, hence x = 0, 150 and 300.
    const std::vector<Case> cases = {
        {"auto 2 columns, a gap of 10 across only",
         5,
         {{"size", 2}, {"spacing", 10}},
         "auto",
         {50, 30},
         {110, 90},
         {{0, 60}, {60, 60}, {0, 30}, {60, 30}, {0, 0}}},
        {"fixed 5x2, no gaps",
         3,
         {{"size", {5, 2}}},
         "fixed",
         {100, 120},
         {500, 240},
         {{0, 120}, {100, 120}, {200, 120}}},
        {"auto 5x2, no gaps", 3, {{"size", {5, 2}}}, "auto", {100, 120}, {300, 120}, {{0, 0}, {100, 0}, {200, 0}}},
        // The fixed box counts its gaps, so no cell spills out.
        {"fixed with gaps",
         3,
         {{"size", {5, 2}}, {"spacing", {30, 20}}},
         "fixed",
         {100, 120},
         {620, 260},
         {{0, 140}, {130, 140}, {260, 140}}},
        {"rows limit the cells", 5, {{"size", {2, 1}}}, "auto", {10, 10}, {20, 10}, {{0, 0}, {10, 0}}},
        {"adapt, auto",
         3,
         {{"size", 3}, {"adaptContentSize", {400, 0}}},
         "auto",
         {100, 120},
         {400, 120},
         {{0, 0}, {150, 0}, {300, 0}}},
        {"adapt, fixed 2x2",
         4,
         {{"size", {2, 2}}, {"adaptContentSize", {300, 300}}},
         "fixed",
         {100, 100},
         {300, 300},
         {{0, 200}, {200, 200}, {0, 0}, {200, 0}}},
        {"empty", 0, Json::object(), "auto", {10, 10}, {0, 0}, {}},
    };
    // Copied, not referenced: the builder writes into the conf it is given, and the table is
    // const.
    for (Case c : cases) {
        auto grid = helper::newGridBox(itemsOf(c.items), c.conf, gridCells(c.cell), c.mode);
        EXPECT_EQ(grid->getContentSize(), c.box) << c.name;
        // Must be fatal, since the loop below indexes the children by the expected count.
        ASSERT_EQ(grid->getChildrenCount(), c.positions.size()) << c.name;
        for (std::size_t i = 0; i < c.positions.size(); ++i) {
            EXPECT_EQ(grid->getChildren()[i]->getPosition(), c.positions[i]) << c.name << " cell " << i + 1;
            EXPECT_GE(grid->getChildren()[i]->getPositionY(), 0) << c.name;
        }
    }
    Json conf = {{"size", 3}, {"adaptContentSize", {400, 0}}};
    helper::newGridBox(itemsOf(3), conf, gridCells({100, 120}));
    EXPECT_EQ(conf["adaptContentSize"], Json::array({400, 120}));  // the box height is written back

    // A maker's x offset shifts its cell.
    Json plain = {{"size", 2}};
    auto shifted = helper::newGridBox(itemsOf(2), plain, [](const Json&, int i, Node&) {
        return helper::GridCell{box({10, 10}), i == 2 ? 5.0 : 0.0};
    });
    // Column 2 starts at 10, one cell width in, and the maker's 5 is added to that.
    EXPECT_EQ(shifted->getChildren()[1]->getPositionX(), 15);
}

TEST_F(ListBuildersTest, GridBoxErrors) {
    Json conf = Json::object();
    try {
        helper::newGridBox(itemsOf(2), conf, gridCells({1, 1}), "auto", "no/such.png");
        // Without this a call that fails to throw would pass unnoticed. The try block is used in
        // place of EXPECT_THROW because the message is checked too.
        FAIL();
    } catch (const qz::Error& e) {
        EXPECT_STREQ(e.what(), "Image not exist: no/such.png");
    }
    // With a batch image the cells are made for a batch node of that texture.
    std::vector<std::string> parents;
    auto batch = helper::newGridBox(
        itemsOf(2), conf,
        [&](const Json&, int, Node& parent) {
            // The maker sees the parent before its cell is added, so it can build a child that
            // suits a batch node.
            parents.push_back(parent.kindName());
            return helper::GridCell{box({1, 1})};
        },
        "auto", "res/vfx/fire/fire-1.png");
    EXPECT_STREQ(batch->kindName(), "SpriteBatchNode");
    EXPECT_EQ(parents, (std::vector<std::string>{"SpriteBatchNode", "SpriteBatchNode"}));
    EXPECT_EQ(batch->getChildrenCount(), 2u);
    try {
        helper::newGridBox(itemsOf(3), conf, [](const Json&, int i, Node&) {
            // A null cell at the second item ends the build with an error that names the 1-based
            // index.
            return helper::GridCell{i == 2 ? nullptr : box({1, 1})};
        });
        FAIL();
    } catch (const qz::Error& e) {
        EXPECT_NE(std::string(e.what()).find("index 2"), std::string::npos) << e.what();
    }
}

TEST_F(ListBuildersTest, HListBoxHoldsExactlyTheCellsInView) {
    // Cells 100 wide with gaps of 10 (a step of 110) in a view 250 wide; content 1090.
    auto view = helper::newHListBox(itemsOf(10), {{"size", {250, 50}}, {"space", 10}}, cells({100, 50}));
    EXPECT_EQ(view->getContentSize(), Size(1090, 50));
    // Cell 3 spans 220 to 320 and the view ends at 250, so a cell partly in view is held as well.
    EXPECT_EQ(held(*view), (std::map<int, double>{{1, 0}, {2, 110}, {3, 220}}));
    view->setContentOffset({-300, 0});
    // The view now covers 300 to 550. Cell 3 still reaches in up to 320, while cell 6 would start
    // at 550, touching the edge without overlapping, and is left out.
    EXPECT_EQ(held(*view), (std::map<int, double>{{3, 220}, {4, 330}, {5, 440}}));
    // The last valid offset: 250 - 1090 = -840.
    view->setContentOffset({-840, 0});
    EXPECT_EQ(held(*view), (std::map<int, double>{{8, 770}, {9, 880}, {10, 990}}));
    // Pulled past either end, nothing changes.
    const int before = made;
    view->setContentOffset({-900, 0});
    view->setContentOffset({40, 0});
    EXPECT_EQ(made, before);
    // At offset 40 the first cells would be due, yet the set from -840 stays, because offsets
    // outside -840 to 0 do not refresh the cells.
    EXPECT_EQ(held(*view), (std::map<int, double>{{8, 770}, {9, 880}, {10, 990}}));

    // The width form spreads the gap so that `number` cells fill the width.
    auto spread = helper::newHListBox(itemsOf(2), {{"width", 320}, {"number", 3}}, cells({100, 50}));
    EXPECT_EQ(spread->getViewSize(), Size(320, 50));
    EXPECT_EQ(held(*spread), (std::map<int, double>{{1, 0}, {2, 110}}));  // shorter than its view: all there

    made = 0;
    // With no items there is no cell to take a height from, so the width form gives 0, while an
    // explicit size is kept as it is. The maker is not called in either case.
    EXPECT_EQ(helper::newHListBox(Json::array(), {{"width", 320}, {"number", 3}}, cells({1, 1}))->getViewSize(),
              Size(320, 0));
    EXPECT_EQ(helper::newHListBox(Json::array(), {{"size", {80, 60}}}, cells({1, 1}))->getViewSize(), Size(80, 60));
    EXPECT_EQ(made, 0);
    EXPECT_THROW(helper::newHListBox(itemsOf(1), {{"size", {80, 60}}}, [](const Json&, int) { return NodePtr(); }),
                 qz::Error);
}

TEST_F(ListBuildersTest, VListBoxOrdersAndOpensAtTheBottomEnd) {
    // Five cells 40 high in a view 100 high: content 200.
    auto topDown = helper::newVListBox(itemsOf(5), {{"size", {100, 100}}}, cells({100, 40}));
    // Item 1 is at the top, at 200 - 40 = 160, but offset 0 shows the content from 0 to 100, so
    // the list opens on items 3 to 5. Item 3 spans 80 to 120 and is held at both ends of the
    // scroll.
    EXPECT_EQ(held(*topDown, false), (std::map<int, double>{{3, 80}, {4, 40}, {5, 0}}));
    topDown->setContentOffset({0, -100});
    EXPECT_EQ(held(*topDown, false), (std::map<int, double>{{1, 160}, {2, 120}, {3, 80}}));

    // With order 1 the first item lies at y 0, so the same opening offset shows the start of the
    // list.
    auto bottomUp = helper::newVListBox(itemsOf(5), {{"size", {100, 100}}, {"order", 1}}, cells({100, 40}));
    EXPECT_EQ(held(*bottomUp, false), (std::map<int, double>{{1, 0}, {2, 40}, {3, 80}}));

    console.clear();
    helper::newVListBox(itemsOf(2), Json::object(), cells({10, 10}));
    EXPECT_TRUE(console.contains("viewConf invalid"));
}

TEST_F(ListBuildersTest, FilledListsMakeEveryCell) {
    auto y = platform::ScrollView::create({100, 200});
    scene->addChild(y);
    y->getContainer()->addChild(Node::create());  // emptied first
    // Cells lie 50 + 10 = 60 apart, from 280 - 50 = 230 downward. The content height equals three
    // such steps plus 100, which leaves room below the last cell; the row further down likewise
    // gives 2 * 85 + 100 = 270.
    const auto column = helper::fillYListView(*y, 10, itemsOf(3), cells({100, 50}));
    EXPECT_EQ(y->getContentSize(), Size(100, 280));
    ASSERT_EQ(column.size(), 3u);
    EXPECT_EQ(y->getContainer()->getChildrenCount(), 3u);
    EXPECT_EQ(column[0]->getPosition(), Vec2(0, 230));
    EXPECT_EQ(column[1]->getPosition(), Vec2(0, 170));
    EXPECT_EQ(column[2]->getPosition(), Vec2(0, 110));

    auto x = platform::ScrollView::create({300, 60});
    x->setDirection(platform::ScrollView::Direction::Horizontal);
    scene->addChild(x);
    const auto row = helper::fillXListView(*x, 5, itemsOf(2), cells({80, 60}));
    EXPECT_EQ(x->getContentSize(), Size(270, 60));
    EXPECT_EQ(row[1]->getPosition(), Vec2(85, 0));
    EXPECT_EQ(helper::resetScrollContainer(*x)->getChildrenCount(), 0u);
}

// Drives a pager of three pages, each 200 wide, so page n rests at offset -200 * (n - 1). The
// callback log records which page was reported after each touch.
class PageBoxTest : public ListBuildersTest {
protected:
    PageBoxTest() : touches(platform::Director::shared().eventDispatcher()) {}
    void openAt(int start) {
        // The callback already runs for the start page inside this call, before `pager` is
        // assigned, so it must work with the page it is handed and not with the member.
        pager = helper::newPageBox(itemsOf(3), start, cells({200, 100}),
                                   [this](const Json& item, int index, const NodePtr& page) {
                                       pages.push_back(index);
                                       EXPECT_EQ(item, index);
                                       EXPECT_EQ(page ? page->getTag() : 0, index);
                                   });
        // Returns from this helper alone; a test that calls it carries on after a failure.
        ASSERT_TRUE(pager);
        scene->addChild(pager);
    }
    void drag(double dx) { touches.drag({100, 50}, {100 + dx, 50}); }
    double offset() const { return pager->getContentOffset().x; }

    platform::TouchInjector touches;
    platform::ScrollViewPtr pager;
    std::vector<int> pages;
};

TEST_F(PageBoxTest, DragsFlipOnAThirdOfAPage) {
    openAt(1);
    EXPECT_EQ(pages, std::vector<int>{1});
    // A third of a page is about 66.7 points, so 80 flips and the 60 of the next drag does not.
    drag(-80);  // 40 %: next page
    EXPECT_EQ(offset(), -200);
    drag(-60);  // 30 %: back to the held page
    EXPECT_EQ(offset(), -200);
    drag(80);
    EXPECT_EQ(offset(), 0);
    drag(150);  // the first page cannot be left to the right
    EXPECT_EQ(offset(), 0);
    // A drag that falls back to the held page, or is stopped at the first one, still reports that
    // page; hence the repeated 2 and 1.
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 2, 1, 1}));
}

TEST_F(PageBoxTest, ACancelledTouchReturnsToTheHeldPageSilently) {
    openAt(2);
    EXPECT_EQ(offset(), -200);
    touches.down({100, 50});
    // The content follows the finger: -200 + (20 - 100) = -280. That is 40 % of a page, so a
    // release here would flip where the cancel does not.
    touches.move({20, 50});
    EXPECT_EQ(offset(), -280);
    touches.cancel();
    EXPECT_EQ(offset(), -200);
    EXPECT_EQ(pages, std::vector<int>{2});
}

TEST_F(PageBoxTest, AStartOutsideTheItemsMakesNoPager) {
    // The values just outside the valid range of 1 to 3.
    for (int start : {0, 4}) {
        console.clear();
        EXPECT_EQ(helper::newPageBox(itemsOf(3), start, cells({1, 1})), nullptr);
        EXPECT_TRUE(console.contains("cellIdx is invalid: " + std::to_string(start) + "-3"));
    }
}

}  // namespace
