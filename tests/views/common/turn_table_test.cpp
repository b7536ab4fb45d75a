/*
 * Drives the reward table in its two forms, chests and wheel, by simulated taps and clock time,
 * and checks which reward is reported and where it appears. A test loads cells with a drawn index,
 * triggers the draw, advances the clock past the animation and reads won, which collects the ids
 * from "finish". With chests, the player's tap decides where the drawn reward shows up, not which
 * one it is.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/Error.h"
#include "lib/EventArgs.h"
#include "views/common/Article.h"
#include "views/common/TurnTable.h"
#include "views/common/WidgetFixture.h"

namespace {

using qz::Json;
using qz::TurnTable;

class TurnTableTest : public testsupport::WidgetFixture {
protected:
    TurnTableTest() {
        table = add(qz::CCBLayer::create<TurnTable>());
        // Bound before the cells are loaded, so a result cannot be missed; the event's first
        // argument is the won cell as Json.
        table->bind("finish", [this](qz::BaseClass&, const qz::Args& a) { won.push_back(qz::arg<Json>(a, 0)["id"]); });
    }
    // Cell i gets id 1000 + i, so an id in an expectation tells its cell: 1002 is cell 2.
    static Json cells(int n) {
        Json out = Json::array();
        for (int i = 1; i <= n; ++i)
            out.push_back({{"id", 1000 + i}, {"count", i}, {"icon", "ui/icons/icon_gold"}, {"quality", 3}});
        return out;
    }
    void tapChest(int i) {
        const auto chest = table->getNode("chest_sp_" + std::to_string(i));
        const auto size = chest->getContentSize();
        touches.tap(chest->convertToWorldSpace({size.width / 2, size.height / 2}));
    }
    // The id of the item icon shown on chest j, or null.
    Json shownOn(int j) {
        const auto icon = std::dynamic_pointer_cast<qz::Article>(
            table->getNode("chesttable")->getChildByName("chest_" + std::to_string(j)));
        return icon ? icon->id : Json();
    }

    std::shared_ptr<TurnTable> table;
    std::vector<Json> won;
};

TEST_F(TurnTableTest, TheOpenedChestHoldsTheDrawnReward) {
    table->loadInfo({{"cellDatas", cells(3)}, {"drawnIdx", 2}});
    advance(0.1);
    // Chest 3 is tapped though cell 2 is drawn: the contents of 2 and 3 trade places, and chest 1
    // keeps its own.
    tapChest(3);
    EXPECT_TRUE(table->getNode("drawn_bglight_sp")->isVisible());
    EXPECT_EQ(table->getNode("drawn_bglight_sp")->getPosition(), table->getNode("chest_sp_3")->getPosition());
    EXPECT_EQ(image(*table, "chest_sp_3"), TurnTable::kOpenedChest);
    advance(0.3);
    tapChest(1);  // within the 0.7 s: ignored
    EXPECT_EQ(image(*table, "chest_sp_1"), "ui/dungeon/turntable_giftbox_a.png");
    advance(0.5);
    EXPECT_EQ(won, (std::vector<Json>{1002}));
    EXPECT_EQ(shownOn(3), 1002);  // the drawn reward
    EXPECT_EQ(shownOn(2), 1003);  // what was in cell 3
    EXPECT_EQ(shownOn(1), 1001);
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(image(*table, "chest_sp_" + std::to_string(j)), TurnTable::kOpenedChest);

    table->setEnabled(false);  // what the result screen does on "finish"
    tapChest(1);
    advance(1);
    EXPECT_EQ(won.size(), 1u);
}

TEST_F(TurnTableTest, SixCellsGiveThreeChestsAndABadDrawIsRefused) {
    table->loadInfo({{"cellDatas", cells(6)}, {"drawnIdx", 5}});
    advance(0.1);
    tapChest(1);
    advance(1);
    EXPECT_EQ(won, (std::vector<Json>{1005}));
    EXPECT_EQ(shownOn(1), 1005);
    EXPECT_EQ(shownOn(3), 1003);
    EXPECT_TRUE(shownOn(4).is_null());

    // The index counts from 1, so 0 and 7 fall outside six cells; a string and a null are refused
    // too. The cells of the earlier load must survive the exception.
    for (const Json& drawn : {Json(0), Json(7), Json("2"), Json(nullptr)}) {
        const Json before = table->cellDatas;
        EXPECT_THROW(table->loadInfo({{"cellDatas", cells(6)}, {"drawnIdx", drawn}}), qz::Error) << drawn;
        EXPECT_EQ(table->cellDatas, before);
    }
}

TEST_F(TurnTableTest, TheWheelLandsInTheDrawnCellsWindow) {
    std::vector<std::pair<int, int>> asked;
    std::vector<int> answers = {45, 3};  // the target, then the whole turns
    // Replies in call order and records the bounds asked for; answers holds two entries, so the
    // spin may ask twice.
    table->random = [&](int lo, int hi) {
        asked.emplace_back(lo, hi);
        const int v = answers[asked.size() - 1];
        return std::clamp(v, lo, hi);
    };
    table->loadInfo({{"cellDatas", cells(6)}, {"drawnIdx", 2}}, "turntable");
    advance(0.1);
    EXPECT_TRUE(table->getNode("turntable")->isVisible());
    EXPECT_FALSE(table->getNode("chesttable")->isVisible());
    EXPECT_EQ(table->getNode("box_4")->getChildrenCount(), 1u);
    table->getNode("pointer")->setRotation(100);
    table->startRotate();
    advance(1);
    table->startRotate(5);  // during the spin: ignored
    // Cell 2 is centred on 60 degrees and spans 30 to 90; 10 degrees off both edges gives 40 to
    // 80.
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{40, 80}, {2, 4}}));
    advance(2.1);
    EXPECT_EQ(won, (std::vector<Json>{1002}));
    EXPECT_NEAR(std::fmod(table->getNode("pointer")->getRotation(), 360), 45, 1e-6);

    // Each cell's window, with the engine of the widget itself.
    auto own = qz::CCBLayer::create<TurnTable>();
    add(own);
    own->loadInfo({{"cellDatas", cells(6)}, {"drawnIdx", 1}}, "turntable");
    for (int d = 1; d <= 6; ++d) {
        own->startRotate(d);
        advance(3.1);
        const double angle = std::fmod(std::fmod(own->getNode("pointer")->getRotation(), 360) + 360, 360);
        const double low = (d - 1) * 60 - 30 + 10;
        // Brings the angle next to the window before comparing: for cell 1 low is -20, so 350
        // becomes -10, inside -20 to 20.
        const double a = angle > low + 60 ? angle - 360 : angle < low - 1 ? angle + 360 : angle;
        EXPECT_GE(a, low - 1e-6) << d;
        EXPECT_LE(a, low + 40 + 1e-6) << d;
    }
}

}  // namespace
