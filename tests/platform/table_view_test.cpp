#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/ScrollViewExt.h"
#include "platform/scene/Director.h"
#include "platform/scene/TableView.h"
#include "platform/touch/EventDispatcher.h"
#include "platform/touch/TouchInjector.h"
#include "support/ClientTest.h"

using namespace platform;

namespace {

// A 300 x 100 table of 40-point rows at (100, 100), inside a holder node on the running scene.
struct TableViewTest : testsupport::ClientTest {
    TableViewTest() {
        director.reset();
        director.attachTo(clock);
        director.runWithScene(scene);
        clock.advance(1.0 / 60);
        holder->setContentSize({960, 640});
        scene->addChild(holder);
        table->setPosition(100, 100);
        table->setCellSizeHandler([](TableView&) { return Size(300, 40); });
        table->setNumberOfCellsHandler([this](TableView&) { return rows; });
        table->setCellAtIndexHandler([this](TableView& t, std::size_t idx) {
            TableViewCellPtr cell = t.dequeueCell();
            if (!cell) {
                cell = TableViewCell::create();
                ++made;
            }
            built.push_back(idx);
            return cell;
        });
        table->setCellTouchedHandler([this](TableView&, TableViewCell& cell) { touched.push_back(cell.getIdx()); });
        holder->addChild(table);
    }
    ~TableViewTest() override { director.reset(); }

    // The world point of the middle of a row's visible part.
    Vec2 rowPoint(std::size_t idx) const {
        return table->getContainer()->convertToWorldSpace(table->offsetFromIndex(idx) + Vec2(150, 20));
    }

    Director& director = Director::shared();
    ScenePtr scene = Scene::create();
    NodePtr holder = Node::create();
    TableViewPtr table = TableView::create({300, 100});
    std::size_t rows = 10;
    int made = 0;
    std::vector<std::size_t> built;
    std::vector<std::size_t> touched;
    TouchInjector touch;
};

TEST_F(TableViewTest, OnlyTheRowsInViewAreLiveWhileTenThousandScroll) {
    rows = 10000;
    table->reloadData();
    const std::size_t bound = static_cast<std::size_t>(std::ceil(100.0 / 40)) + 1;
    EXPECT_EQ(table->getContainerSize(), Size(300, 400000));
    ASSERT_NE(table->cellAtIndex(0), nullptr);  // a top-down table starts at its top
    EXPECT_EQ(table->cellAtIndex(0)->getIdx(), 0u);
    EXPECT_EQ(table->cellAtIndex(0)->getPosition(), Vec2(0, 400000 - 40));
    for (double y = table->minContainerOffset().y; y <= 0; y += 37) {
        table->setContentOffset({0, y});
        ASSERT_LE(table->liveCellCount(), bound) << y;
        ASSERT_GE(table->liveCellCount(), 2u) << y;
    }
    EXPECT_LE(made, static_cast<int>(bound) + 1);  // rows leaving the view are reused
    // At the bottom: the last rows are live, the first are not.
    table->setContentOffset({0, 0});
    EXPECT_NE(table->cellAtIndex(9999), nullptr);
    EXPECT_EQ(table->cellAtIndex(0), nullptr);
    EXPECT_EQ(table->cellAtIndex(5000), nullptr);
    EXPECT_EQ(table->cellAtIndex(9999)->getPosition(), Vec2(0, 0));
}

TEST_F(TableViewTest, ReloadRecyclesEveryCellAndLeavesOtherChildrenAlone) {
    table->reloadData();
    auto marker = Node::create();
    table->addChild(marker, 1, "mark");
    const TableViewCellPtr first = table->cellAtIndex(0);
    ASSERT_NE(first, nullptr);
    built.clear();
    rows = 2;
    table->reloadData();
    EXPECT_EQ(table->getContainer()->getChildByName("mark"), marker);
    EXPECT_EQ(built, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(table->liveCellCount(), 2u);
    EXPECT_EQ(made, 3);  // the two rows took recycled cells
    // Fewer rows than the view holds: the container is the view's height, rows at its top.
    EXPECT_EQ(table->getContainerSize().height, 100);
    EXPECT_EQ(table->cellAtIndex(1)->getPosition(), Vec2(0, 20));
    rows = 0;
    table->reloadData();
    EXPECT_EQ(table->liveCellCount(), 0u);
    EXPECT_EQ(table->getContainer()->getChildrenCount(), 1u);  // the marker only
}

TEST_F(TableViewTest, ATapReportsItsCellWithoutSwallowingAndADragReportsNothing) {
    table->reloadData();
    std::vector<std::string> behind;
    auto listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [](Touch&, Event&) { return true; };
    listener->onTouchEnded = [&](Touch&, Event&) { behind.push_back("ended after " + std::to_string(touched.size())); };
    director.eventDispatcher().addEventListenerWithSceneGraphPriority(listener, holder.get());

    touch.tap(rowPoint(1));
    EXPECT_EQ(touched, (std::vector<std::size_t>{1}));
    EXPECT_EQ(behind, (std::vector<std::string>{"ended after 1"}));  // after the table's report

    touched.clear();
    touch.drag(rowPoint(1), rowPoint(1) + Vec2(0, 10), 5);
    EXPECT_TRUE(touched.empty());
    touch.tap({50, 50});  // outside the view
    touch.tap(rowPoint(0) + Vec2(0, 300));
    EXPECT_TRUE(touched.empty());
    EXPECT_EQ(behind.size(), 4u);  // every touch reached the node behind
}

TEST_F(TableViewTest, BottomUpOrderAndTheScrollBarThumb) {
    table->setVerticalFillOrder(TableView::FillOrder::BottomUp);
    rows = 5;
    table->reloadData();
    EXPECT_EQ(table->getContentOffset(), Vec2(0, 0));
    EXPECT_EQ(table->cellAtIndex(0)->getPosition(), Vec2(0, 0));
    EXPECT_EQ(table->cellAtIndex(2)->getPosition(), Vec2(0, 80));
    EXPECT_EQ(table->cellAtIndex(3), nullptr);
    touch.tap(rowPoint(2));
    EXPECT_EQ(touched, (std::vector<std::size_t>{2}));

    qz::ScrollViewExt::extend(table);
    qz::ScrollViewExt bar(table);
    bar.initBar();
    const NodePtr thumb = qz::NodeExt::state(*table).barSp.lock();
    ASSERT_NE(thumb, nullptr);
    EXPECT_TRUE(thumb->isVisible());
    table->setContentOffset({0, -100});  // the top: the thumb at its highest
    EXPECT_EQ(thumb->getPositionY(), 100 + 100 - qz::ScrollViewExt::kThumbHeight);
    EXPECT_NE(table->cellAtIndex(4), nullptr);  // the rows follow as well
    EXPECT_EQ(table->cellAtIndex(0), nullptr);
}

// A cell handler that throws leaves the table working for the next offset change.
TEST_F(TableViewTest, AThrowingCellHandlerDoesNotFreezeTheTable) {
    bool fail = true;
    table->setCellAtIndexHandler([&](TableView&, std::size_t) -> TableViewCellPtr {
        if (fail) throw std::runtime_error("maker broke");
        return TableViewCell::create();
    });
    EXPECT_THROW(table->reloadData(), std::runtime_error);
    fail = false;
    table->setContentOffset({0, -100});
    EXPECT_EQ(table->liveCellCount(), 3u);
}

}  // namespace
