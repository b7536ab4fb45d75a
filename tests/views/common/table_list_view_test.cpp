#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/EventArgs.h"
#include "platform/FileUtils.h"
#include "platform/scene/Director.h"
#include "platform/touch/TouchInjector.h"
#include "support/SceneTest.h"
#include "views/common/ScrollListPane.h"
#include "views/common/TableListSelectView.h"

namespace {

using platform::Vec2;
using qz::Json;

// Items {id} of 90 x 40 nodes, in a 200 x 100 vertical scroll view at (100, 100) that the list
// replaces.
class TableListTest : public testsupport::SceneTest {
protected:
    TableListTest() {
        paths = platform::FileUtils::shared().getSearchPaths();
        platform::FileUtils::shared().addSearchPath("res");
        holder->setContentSize({960, 640});
        scene->addChild(holder);
        scroll->setDirection(platform::ScrollView::Direction::Vertical);
        scroll->setPosition(100, 100);
        holder->addChild(scroll, 3);
    }
    ~TableListTest() override { platform::FileUtils::shared().setSearchPaths(paths); }

    static Json items(int n) {
        Json list = Json::array();
        for (int i = 1; i <= n; ++i) list.push_back({{"id", i}});
        return list;
    }
    qz::TableListView::CellMaker maker() {
        return [this](const Json& item, int index, platform::TableView&) -> platform::NodePtr {
            made.push_back(index);
            if (item["id"].get<int>() == failing) return nullptr;
            auto node = platform::Node::create();
            node->setContentSize({90, 40});
            return node;
        };
    }
    template <class T>
    void record(T& list) {
        for (const char* event : {"tableCellTouched", "nodeInCellTouched", "itemStateChanged"}) {
            list.bind(event, [this, event](qz::BaseClass&, const qz::Args& a) {
                const bool state = std::string(event) == "itemStateChanged";
                const Json item = qz::arg<Json>(a, state ? 1 : 0);
                std::string line = std::string(event) + ":" + item["id"].dump();
                if (state) line += qz::arg<bool>(a, 0) ? "+" : "-";
                log.push_back(line);
            });
        }
    }
    // The middle of item k's node, in world space (its row must be in view).
    Vec2 itemPoint(const qz::TableListView& list, int k) const {
        const auto cell = list.view->cellAtIndex(static_cast<std::size_t>((k - 1) / list.row_cells));
        EXPECT_NE(cell, nullptr) << "item " << k << " is out of view";
        if (!cell) return {};
        const double x = ((k - 1) % list.row_cells) * (list.item_size.width + list.offsetX);
        return cell->convertToWorldSpace({x + 45, 20});
    }
    std::vector<std::string> take() { return std::exchange(log, {}); }

    std::vector<std::string> paths;
    platform::NodePtr holder = platform::Node::create();
    platform::ScrollViewPtr scroll = platform::ScrollView::create({200, 100});
    std::vector<int> made;
    std::vector<std::string> log;
    int failing = 0;
    platform::TouchInjector touch;
};

TEST_F(TableListTest, RowsOfTwoReportTheRowAndThenTheNodeUnderTheTap) {
    auto list = qz::TableListView::replaceCCB(scroll);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(scroll->getParent(), nullptr);  // the list took its place
    EXPECT_EQ(list->getParent(), holder.get());
    EXPECT_EQ(list->getLocalZOrder(), 3);
    EXPECT_EQ(list->getPosition(), Vec2(100, 100));
    EXPECT_STREQ(list->view->kindName(), "TableView");
    record(*list);
    list->setRowCells(2);
    list->load(items(5), maker());
    EXPECT_EQ(list->numberOfCellsInTableView(), 3u);
    EXPECT_EQ(list->cellSizeForTable(), platform::Size(181, 40));
    EXPECT_EQ(made.front(), 1);  // the measuring call
    // The first row at the top; the last row (out of view until scrolled) holds item 5 alone.
    EXPECT_EQ(list->getCellPosition(1), 120 - 40);
    list->focusCell(3);
    const auto last = list->view->cellAtIndex(2);
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(last->getChildrenCount(), 1u);
    EXPECT_EQ(last->getChildren()[0]->getPositionX(), 0);

    touch.tap(itemPoint(*list, 4));
    EXPECT_EQ(take(), (std::vector<std::string>{"tableCellTouched:3", "nodeInCellTouched:4"}));
}

TEST_F(TableListTest, AHorizontalScrollViewIsRefusedAndAnEmptyLoadShowsNoRows) {
    scroll->setDirection(platform::ScrollView::Direction::Horizontal);
    EXPECT_EQ(qz::TableListView::replaceCCB(scroll), nullptr);
    EXPECT_EQ(scroll->getParent(), holder.get());

    scroll->setDirection(platform::ScrollView::Direction::Vertical);
    auto list = qz::TableListView::replaceCCB(scroll);
    list->load(Json::array(), maker());
    EXPECT_EQ(list->view->liveCellCount(), 0u);
    EXPECT_TRUE(made.empty());
    list->load(items(2), maker());
    EXPECT_EQ(list->view->liveCellCount(), 2u);
}

// A tap the table did not report (outside the rows; while a drag springs back, so that it ended on
// another row than it began) must not name the row of an earlier tap.
TEST_F(TableListTest, ATapTheTableDidNotReportRaisesNothing) {
    auto list = qz::TableListView::replaceCCB(scroll);
    record(*list);
    list->load(items(2), maker());
    const Vec2 second = itemPoint(*list, 2);
    touch.tap(second);
    EXPECT_EQ(take().size(), 2u);
    touch.drag(second, second - Vec2(0, 50), 5);  // pulled 50 past the top: it springs back
    touch.down(second);
    clock.advance(0.2);
    touch.up(second);
    touch.tap({150, 110});  // inside the view, below the two rows
    EXPECT_EQ(take(), std::vector<std::string>{});
    touch.tap(second);
    EXPECT_EQ(take().size(), 2u);
}

// With the maker failing for column 1, a tap on column 2 names the item of column 2.
TEST_F(TableListTest, AFailedMakerLeavesItsColumnEmptyAndTheOthersKeepTheirItems) {
    auto list = qz::TableListView::replaceCCB(scroll);
    record(*list);
    list->setRowCells(2);
    failing = 3;
    list->load(items(4), maker());
    EXPECT_NE(console.text().find("cell node create failed:3"), std::string::npos);
    ASSERT_EQ(list->view->cellAtIndex(1)->getChildrenCount(), 1u);
    touch.tap(itemPoint(*list, 4));
    EXPECT_EQ(take(), (std::vector<std::string>{"tableCellTouched:3", "nodeInCellTouched:4"}));
}

TEST_F(TableListTest, SelectionHasALimitAPreselectionAndComesBackWithItsRow) {
    auto list = qz::TableListView::replaceCCB<qz::TableListSelectView>(scroll);
    record(*list);
    list->setRowCells(2);
    Json twenty = items(20);
    twenty[11]["id"] = 9;  // a later item with the same id does not count
    list->load(twenty, qz::TableListSelectView::FieldValues{"id", {9, 7, 99}}, maker());
    EXPECT_EQ(list->getSelected("id"), (Json{9, 7}));  // in the order of the values; 99 skipped
    EXPECT_EQ(list->getSelected()[0].index, 9);
    take();

    list->load(items(20), std::vector<int>{1, 2, 3, 0, 21}, maker());
    EXPECT_EQ(list->getSelected("id"), (Json{1, 2, 3}));  // indexes outside the items are skipped
    EXPECT_EQ(take(), (std::vector<std::string>{"itemStateChanged:1+", "itemStateChanged:2+",
                                                "itemStateChanged:3+"}));  // rows built with them
    list->setMaxSelectNumber(5);
    touch.tap(itemPoint(*list, 4));
    list->focusCell(3);
    touch.tap(itemPoint(*list, 5));
    EXPECT_EQ(list->getSelected().size(), 5u);
    take();
    touch.tap(itemPoint(*list, 6));
    EXPECT_EQ(take(), (std::vector<std::string>{"tableCellTouched:5", "nodeInCellTouched:6"}));  // no change
    touch.tap(itemPoint(*list, 5));
    // The list's own binding of "nodeInCellTouched" came first.
    EXPECT_EQ(take(), (std::vector<std::string>{"tableCellTouched:5", "itemStateChanged:5-", "nodeInCellTouched:5"}));

    // Scrolled out of view and back, row 1 is built anew with its selected items.
    list->focusCell(10);
    EXPECT_EQ(list->view->cellAtIndex(0), nullptr);
    take();
    list->focusCell(1);
    EXPECT_EQ(take(), (std::vector<std::string>{"itemStateChanged:1+", "itemStateChanged:2+", "itemStateChanged:3+",
                                                "itemStateChanged:4+"}));
}

// A pane of 300 x 400 with rows of 50: eight rows in view.
class ScrollListPaneTest : public TableListTest {
protected:
    ScrollListPaneTest() {
        pane->setPosition(100, 100);
        scene->addChild(pane);
        pane->bind("on_select", [this](qz::BaseClass&, const qz::Args& a) {
            log.push_back("on_select:" + std::to_string(qz::arg<int>(a, 0)) + ":" + qz::arg<Json>(a, 1)["id"].dump() +
                          (qz::arg<bool>(a, 2) ? ":tap" : ""));
        });
    }
    static platform::NodePtr row(const Json&, int) {
        auto node = platform::Node::create();
        node->setContentSize({300, 50});
        return node;
    }
    platform::TableView& table() { return *pane->scrollview->view; }
    platform::NodePtr mark() { return table().getContainer()->getChildByName("mark"); }

    std::shared_ptr<qz::ScrollListPane> pane = qz::CCBLayer::create<qz::ScrollListPane>();
};

TEST_F(ScrollListPaneTest, FocusMovesTheMarkerAndScrollsOnlyForARowOutOfView) {
    pane->loadInfo({{"listData", items(10)}, {"cellIdx", 2}, {"noEventOnload", true}}, row);
    EXPECT_TRUE(take().empty());
    ASSERT_NE(mark(), nullptr);
    EXPECT_EQ(mark()->getPosition(), Vec2(-8, 400 - 9));  // 9 below row 2's lower edge
    EXPECT_EQ(table().getContentOffset(), Vec2(0, -100));
    EXPECT_EQ(pane->getFocusedCellY(), 300);
    EXPECT_NE(pane->getCellNode(1), nullptr);

    EXPECT_EQ(pane->focusCell(0), std::nullopt);
    EXPECT_TRUE(console.contains("cellIdx not set: 0"));
    EXPECT_EQ(pane->cellIdx(), 2);

    touch.tap(pane->convertToWorldSpace({150, 275}));  // row 3: 350..400 in the container, 100 scrolled
    EXPECT_EQ(take(), (std::vector<std::string>{"on_select:3:3:tap"}));
    EXPECT_EQ(table().getContentOffset(), Vec2(0, -100));  // row 3 was in view: no scroll
    EXPECT_EQ(mark()->getPositionY(), 350 - 9);

    EXPECT_EQ(pane->focusCell(10, false, true), (Json{{"id", 10}}));
    EXPECT_EQ(table().getContentOffset(), Vec2(0, 0));
    EXPECT_EQ(pane->getCellNode(1), nullptr);  // out of view now
}

TEST_F(ScrollListPaneTest, AReloadKeepsTheFocusAndAFocusPastTheNewEndIsRefused) {
    pane->loadInfo({{"listData", items(10)}, {"cellIdx", 3}}, row);
    EXPECT_EQ(take(), (std::vector<std::string>{"on_select:3:3"}));
    pane->loadInfo({{"listData", items(4)}});
    EXPECT_EQ(take(), (std::vector<std::string>{"on_select:3:3"}));
    EXPECT_EQ(table().getContainer()->getChildrenCount(), 5u);  // four rows and one marker

    pane->focusCell(4);
    take();
    const double markY = mark()->getPositionY();
    pane->loadInfo({{"listData", items(2)}});
    EXPECT_TRUE(console.contains("cellIdx not set: 4"));
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(pane->cellIdx(), 4);
    EXPECT_EQ(mark()->getPositionY(), markY);
}

TEST_F(ScrollListPaneTest, AMissingMarkerImageIsAnErrorAndThePaneStaysAsItWas) {
    const Json options = {{"listData", items(3)}, {"markConf", {{"img", "ui/others/none"}, {"inset", {8, 9}}}}};
    try {
        pane->loadInfo(options, row);
        FAIL() << "no error";
    } catch (const qz::Error& e) {
        EXPECT_STREQ(e.what(), "image not exist:ui/others/none.png");
    }
    EXPECT_EQ(pane->fields()["listData"], Json::array());
    EXPECT_EQ(table().liveCellCount(), 0u);
    EXPECT_EQ(mark(), nullptr);
}

}  // namespace
