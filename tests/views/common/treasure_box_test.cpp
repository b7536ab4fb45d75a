/*
 * Feeds a treasure box one configuration after another and compares what its nodes display with
 * what was asked for. shown() takes a snapshot of six visible parts, so a single comparison
 * catches a missing update as well as an unwanted one. The first test follows one box through
 * configurations where absent keys keep the earlier values; the second feeds it broken ones and
 * expects the display and fields() to be unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Error.h"
#include "views/common/TreasureBox.h"
#include "views/common/WidgetFixture.h"

namespace {

using qz::Json;
using qz::TreasureBox;

class TreasureBoxTest : public testsupport::WidgetFixture {
protected:
    // What the player sees: picture, count, frames, level and mark.
    std::vector<std::string> shown(const TreasureBox& box) {
        // The order matters: expected lists are written in this order, and element 0 is read on
        // its own as the icon.
        return {image(box, "head_sp"), text(box, "count"),  image(box, "bg_sp"),
                image(box, "box_sp"),  text(box, "lv_txt"), image(box, "mark_sp")};
    }
};

TEST_F(TreasureBoxTest, FieldsStayWhenALaterConfigurationLacksThem) {
    auto box = add(qz::CCBLayer::create<TreasureBox>());
    box->loadInfo({{"icon", "ui/icons/icon_gold"}, {"count", 3}, {"quality", 5}});
    const std::vector<std::string> first = {
        "ui/icons/icon_gold.png",  "3", "ui/bds/cardwins_d.png", "ui/bds/weaponbox_d.png", "",
        "ui/icons/icon_mark_a.png"};  // "count" leaves the level and the layout's mark alone
    EXPECT_EQ(shown(*box), first);
    box->loadInfo({{"icon", "ui/icons/icon_coin"}});
    EXPECT_EQ(text(*box, "count"), "3");
    EXPECT_EQ(image(*box, "bg_sp"), "ui/bds/cardwins_d.png");
    // No configuration has named "strongNum" so far; the field reads as 0 rather than missing.
    EXPECT_EQ(box->fields()["strongNum"], 0);

    // "info": the enhance level and the mark of "baseOutfit.id".
    box->loadInfo({{"baseOutfit.id", 200001}, {"strongNum", 12}, {"quality", 1}}, "info");
    EXPECT_EQ(text(*box, "lv_txt"), "LV.12");
    EXPECT_EQ(image(*box, "mark_sp"), "ui/icons/icon_mark_m.png");
    EXPECT_EQ(image(*box, "bg_sp"), "ui/bds/cardwins_a.png");
    // A kind without a mark is logged and the mark stays.
    box->loadInfo({{"baseOutfit.id", 1002}}, "info");
    EXPECT_TRUE(console.contains("object type not defined in TYPE_ICON_MAP:none"));
    EXPECT_EQ(image(*box, "mark_sp"), "ui/icons/icon_mark_m.png");
    box->hideLv();
    EXPECT_EQ(text(*box, "lv_txt"), "hidden");
}

TEST_F(TreasureBoxTest, EachRefusedConfigurationLeavesTheIconAsItWas) {
    struct Case {
        Json config;
        std::string error;
    };
    // Apart from the array, the refused configurations carry a usable count of 4 beside the bad
    // value, so a box that applied the count before checking the rest would show 4 instead of 9.
    const std::vector<Case> cases = {
        {Json::array({1, 2}), "config must be a table"},
        {{{"count", 4}, {"icon", ""}}, "icon property not set"},
        {{{"icon", "ui/icons/nowhere"}, {"count", 4}}, "image not exist:ui/icons/nowhere.png"},
        {{{"quality", 7}, {"count", 4}}, "quality not defined:7"},
        {{{"quality", "x"}, {"count", 4}}, "quality not defined:x"},
    };
    auto box = add(qz::CCBLayer::create<TreasureBox>(Json{{"icon", "ui/icons/icon_reiki"}, {"count", 9}}));
    const auto before = shown(*box);
    const Json fields = box->fields();
    EXPECT_EQ(before[0], "ui/icons/icon_reiki.png");
    for (const auto& c : cases) {
        try {
            box->loadInfo(c.config);
            ADD_FAILURE() << "no error for " << c.config;
        } catch (const qz::Error& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
        EXPECT_EQ(shown(*box), before) << c.config;
        EXPECT_EQ(box->fields(), fields) << c.config;
    }
    // A box that never had an icon.
    auto empty = qz::CCBLayer::create<TreasureBox>();
    // With no icon from an earlier load, a count alone is refused.
    EXPECT_THROW(empty->loadInfo({{"count", 1}}), qz::Error);
}

}  // namespace
