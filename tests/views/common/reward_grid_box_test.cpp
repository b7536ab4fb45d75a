/*
 * Checks how a reward list becomes a grid of icons, alone and inside the popup that presents it.
 * Rewards are merged by id, entries without a positive count are dropped, and the rest is cut to
 * the number of cells the grid can hold. The tests read the result back from the node tree as
 * short strings, so they verify what is displayed and not just the data. The popup test then
 * follows its confirm button from the close event to its removal from the scene.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Error.h"
#include "support/NodeSearch.h"
#include "views/common/RewardGridBox.h"
#include "views/common/RewardPromptBox.h"
#include "views/common/TreasureBox.h"
#include "views/common/WidgetFixture.h"

namespace {

using qz::Json;
using qz::RewardGridBox;
using qz::RewardPromptBox;

class RewardGridBoxTest : public testsupport::WidgetFixture {
protected:
    static Json reward(int id, Json count) {
        return {{"id", id},
                {"count", count},
                {"name", "r" + std::to_string(id)},
                {"icon", "ui/icons/icon_gold"},
                {"quality", 3}};
    }
    // Gives each reward its own id, from 101 up, so that nothing merges and the grid's limit alone
    // decides how many remain.
    static Json distinct(int n) {
        Json items = Json::array();
        for (int i = 1; i <= n; ++i) items.push_back(reward(100 + i, 1));
        return items;
    }
    // "id*count" of each icon in the grid, in order.
    static std::vector<std::string> icons(const RewardGridBox& box) {
        std::vector<std::string> out;
        for (const auto& cell : box.grid->getChildren()) {
            for (const auto& child : cell->getChildren()) {
                // The cast picks out the icons and skips other children such as the name. dump()
                // would put quotes around a string, so the expected texts also require numeric ids
                // and counts.
                if (const auto icon = std::dynamic_pointer_cast<qz::TreasureBox>(child))
                    out.push_back(icon->fields()["id"].dump() + "*" + icon->fields()["count"].dump());
            }
        }
        return out;
    }
};

TEST_F(RewardGridBoxTest, MergesCopiesByConfigIdAndDropsEmptyCounts) {
    const Json awards = {reward(101, 5), reward(101, 3), reward(102, 0), reward(103, -1), reward(104, 2)};
    // Kept for the comparison at the end. A merge that wrote its sum back into the list would turn
    // the first 5 into 8 and show 101*11 the second time.
    const Json given = awards;
    for (int shown = 0; shown < 2; ++shown) {  // the same list shown twice gives the same counts
        auto box = qz::BaseView::create<RewardGridBox>(Json{{"awards", awards}});
        EXPECT_EQ(icons(*box), (std::vector<std::string>{"101*8", "104*2"})) << shown;
    }
    EXPECT_EQ(awards, given);
}

TEST_F(RewardGridBoxTest, CellsStandOnTheirNamesAndTheGridHoldsAtMostItsRows) {
    auto box = qz::BaseView::create<RewardGridBox>(Json{{"awards", distinct(11)}});
    EXPECT_EQ(box->grid->getChildrenCount(), 10u);  // 5 x 2
    EXPECT_EQ(box->items.size(), 10u);
    const auto& cell = box->grid->getChildren().front();
    // A name line takes 1.25 times the font size, 22.5 at 18, so a cell is 112.5 high and the
    // whole grid 570 by 245.
    const double label = 18 * 1.25;
    EXPECT_EQ(cell->getContentSize(), platform::Size(90, 90 + label));
    // Fixed: 5 cells and 4 gaps of 30 across, 2 rows and a gap of 20 down.
    EXPECT_EQ(box->getContentSize(), platform::Size(5 * 90 + 4 * 30, 2 * (90 + label) + 20));

    // The text form lists id:count pairs separated by "$". With neither this nor `awards` given,
    // creation throws, as checked below.
    auto parsed = qz::BaseView::create<RewardGridBox>(Json{{"award", "1001:100$110011:2"}, {"fontSize", 22}});
    EXPECT_EQ(icons(*parsed), (std::vector<std::string>{"1001*100", "110011*2"}));
    EXPECT_THROW(qz::BaseView::create<RewardGridBox>(Json{{"fontSize", 22}}), qz::Error);
}

TEST_F(RewardGridBoxTest, ThePopupShowsEightAndConfirmRaisesClose) {
    auto popup = RewardPromptBox::createWithMask(Json{{"awards", distinct(11)}});
    ASSERT_TRUE(popup);
    // Four columns by two rows, so three of the eleven rewards are left out.
    EXPECT_EQ(popup->gridBox->items.size(), 8u);
    EXPECT_EQ(icons(*popup->gridBox).front(), "101*1");
    // Anchored at the top left of grid_box, its four columns spread over the holder's width.
    const auto holder = popup->getNode("grid_box");
    EXPECT_EQ(popup->gridBox->getParent(), holder.get());
    EXPECT_EQ(popup->gridBox->getPosition(), platform::Vec2(0, holder->getContentSize().height));
    EXPECT_EQ(popup->gridBox->getAnchorPoint(), platform::Vec2(0, 1));
    // The fourth cell is 90 wide and ends flush with the holder's right edge. The tolerance
    // absorbs rounding in the computed gap.
    EXPECT_NEAR(popup->gridBox->grid->getChildren()[3]->getPosition().x, holder->getContentSize().width - 90, 1e-9);

    // The light may already have turned, so the difference is measured: 180 degrees in 1.5 s, with
    // 2 degrees of slack for the frame steps.
    const double angle = popup->getNode("light_sp")->getRotation();
    advance(1.5);
    EXPECT_NEAR(popup->getNode("light_sp")->getRotation() - angle, 180, 2);

    int closed = 0;
    popup->bind("close", [&] { ++closed; });
    press(*popup, "confirm_btn");
    EXPECT_EQ(closed, 1);
    advance(1);  // the close animation
    // Searches the scene because `popup` still owns the object, so the pointer itself says nothing
    // about removal.
    EXPECT_FALSE(testsupport::NodeSearch::inRunningScene<RewardPromptBox>());
}

}  // namespace
