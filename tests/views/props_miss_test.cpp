/*
 * Drives the popups that open when a role is short of silver, stamina potions, detectors or gold,
 * from the shortage through the confirm button to the purchase request, the use of items and the
 * final callback. Hooks stand in for the bag and for using an item, and a fake session holds
 * requests until a test answers them. The callback counter therefore shows whether the flow ran to
 * its end, and how many times.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "models/RoleModels.h"
#include "models/ShopModels.h"
#include "platform/scene/Director.h"
#include "platform/scene/Label.h"
#include "platform/touch/TouchInjector.h"
#include "support/ModelsTest.h"
#include "support/NodeSearch.h"
#include "views/DialogView.h"
#include "views/ScreenHooks.h"
#include "views/popups/MissView.h"
#include "views/popups/PropsMiss.h"

namespace {

using platform::Vec2;
using qz::Json;
using qz::PropsMiss;
using ::testing::ElementsAre;

class PropsMissTest : public testsupport::ModelsTest {
protected:
    PropsMissTest() {
        qz::ShopModels::setup();
        qz::ShopModels::load();
        // Row 7 starts with 3 packs already bought, which raises the price of the next ones.
        answer("MALL.openShopUI", {{"message", 1}, {"infoList", {{{"baseShopId", 7}, {"num", 3}}}}});
        answer("VIP.viewFirstPayGift", {{"message", 1}});
        role({{"userMoney", 1000}, {"coin", 0}, {"physical", 5}});
        // Only the id in held has a count; others read 0. This hook and the use hook capture the
        // fixture, so the destructor has to clear them.
        qz::ScreenHooks::shared().outfitCount = [this](int id) { return id == held.first ? held.second : 0; };
        PropsMiss::hooks().use = [this](int id, std::int64_t n) {
            used.push_back(std::to_string(id) + "x" + std::to_string(n));
        };
        PropsMiss::hooks().canUse = [](int) { return std::optional<bool>(true); };
    }
    ~PropsMissTest() override {
        PropsMiss::hooks() = {};
        qz::ScreenHooks::clear();
        qz::ShopModels::reset();
    }
    // Changes only the fields given and keeps the rest of the role, so a test can set its gold
    // without losing the starting values.
    static void role(const Json& fields) {
        const auto current = qz::RoleModels::curRole();
        for (auto& [k, v] : fields.items()) current->set(k, v);
        current->save();
    }
    template <class V>
    static std::shared_ptr<V> open() {
        return testsupport::NodeSearch::inRunningScene<V>();
    }
    static std::string text(qz::CCBLayer& view, const char* outlet) {
        return view.getNode<platform::Label>(outlet)->getString();
    }
    // Taps a button once the popup has slid in.
    void press(qz::CCBLayer& view, const char* outlet) {
        clock.advance(1, 0.02);
        const auto button = view.getNode(outlet);
        ASSERT_TRUE(button) << outlet;
        const auto size = button->getContentSize();
        finger.tap(button->convertToWorldSpace({size.width / 2, size.height / 2}));
        // A second after the tap lets its effects finish before the caller checks them.
        clock.advance(1, 0.02);
    }
    std::function<void()> counting() {
        return [this] { ++done; };
    }

    platform::TouchInjector finger;
    std::pair<int, int> held{0, 0};
    std::vector<std::string> used;
    int done = 0;
};

TEST(PropsMissCost, SumsTheRisingPrices) {
    // Base 10, rise 2, 3 already bought, 4 wanted: 16 + 18 + 20 + 22 = 76. Without a rise the
    // count bought does not matter, and the first pack costs the base price.
    EXPECT_EQ(PropsMiss::cost(10, 2, 3, 4), 76);
    EXPECT_EQ(PropsMiss::cost(10, 0, 7, 5), 50);
    EXPECT_EQ(PropsMiss::cost(10, 2, 0, 1), 10);
}

TEST_F(PropsMissTest, SilverShortBuysTheRoundedUpPacksOnceThroughThePopup) {
    // The role has 0 silver and a pack gives 300, so 1000 / 300 is rounded up to 4 packs.
    PropsMiss::coin(1000, counting());
    const auto view = open<qz::MissView>();
    ASSERT_TRUE(view);
    EXPECT_EQ(text(*view, "txt1"), "您的银币不足，是否购买银币包？");
    EXPECT_EQ(text(*view, "tip1_txt"), "打开获得300银币");
    EXPECT_EQ(text(*view, "count_txt"), "");
    press(*view, "confirm_btn");
    view->emit("confirm");  // a second confirm buys nothing more
    ASSERT_EQ(session.sent.size(), 1u);
    // 4 packs of 300 after 3 bought: 4 x 16 + 3 x 4 x 2 / 2 gold.
    EXPECT_EQ(answer("MALL.buyShopOutfit", {{"message", 1}}), Json({{"baseShopId", 7}, {"num", 4}}));
    // The count moves from 3 to 7 only with the accepted answer, which also runs the callback.
    EXPECT_EQ(qz::ShopModels::find(7)->field("num"), 7);
    EXPECT_EQ(done, 1);
}

TEST_F(PropsMissTest, HeldPotionsAreUsedWithoutABuy) {
    held = {90001, 3};
    PropsMiss::physical(45, counting());  // 40 short, 20 a potion: 2 uses, 3 held
    const auto view = open<qz::MissView>();
    ASSERT_TRUE(view);
    EXPECT_EQ(text(*view, "count_txt"), "携带数:3");
    press(*view, "confirm_btn");
    EXPECT_TRUE(session.sent.empty());
    EXPECT_THAT(used, ElementsAre("90001x2"));
    EXPECT_EQ(done, 1);
}

TEST_F(PropsMissTest, ShortDetectorsAreBoughtThenUsed) {
    held = {110013, 1};
    // Two are wanted and one is held, so one is bought, and after the answer both are used in a
    // single call.
    PropsMiss::shot(2, counting());
    const auto view = open<qz::MissView>();
    ASSERT_TRUE(view);
    EXPECT_EQ(text(*view, "count_txt"), "携带数:1 ,缺少 1 个是否购买?");
    press(*view, "confirm_btn");
    EXPECT_EQ(answer("MALL.buyShopOutfit", {{"message", 1}}), Json({{"baseShopId", 9}, {"num", 1}}));
    EXPECT_THAT(used, ElementsAre("110013x2"));
    EXPECT_EQ(done, 1);
}

TEST_F(PropsMissTest, GoldOrVipShortOffersRechargeAndBuysNothing) {
    struct Case {
        int gold, vipLv;
        const char* text;
    };
    // 2 detectors (row 9, 15 + 5 more each): 35 gold; VIP 2 has no allowance for row 9.
    const Case cases[] = {{34, 1, "还需要 1 金币，是否前往充值？"}, {35, 2, "您的VIP等级不够，是否前往充值？"}};
    // The first case is 1 gold short of 35. The second has exactly enough, so only the VIP level
    // can stop it. Closing the dialog and advancing the clock keeps it from being found again in
    // the next round.
    for (const auto& c : cases) {
        role({{"userMoney", c.gold}});
        account->set("vipLv", c.vipLv);
        account->save();
        PropsMiss::shot(2, counting());
        const auto view = open<qz::MissView>();
        ASSERT_TRUE(view);
        press(*view, "confirm_btn");
        const auto dialog = open<qz::DialogView>();
        ASSERT_TRUE(dialog) << c.text;
        EXPECT_EQ(text(*dialog, "txt"), c.text);
        dialog->close();
        clock.advance(1, 0.02);
    }
    EXPECT_TRUE(session.sent.empty());
    EXPECT_EQ(done, 0);
}

TEST_F(PropsMissTest, EnoughRunsAtOnceAndRefusedBuysStop) {
    role({{"power", 50}, {"coin", 2000}});
    // Having exactly the amount asked for is enough: 50 of 50 and 2000 of 2000 run the callback at
    // once, without a popup.
    PropsMiss::power(50, counting());
    PropsMiss::coin(2000, counting());
    PropsMiss::gold(10, counting());
    EXPECT_EQ(done, 3);
    EXPECT_FALSE(open<qz::MissView>());

    // 2300 against 2000 is 300 short, exactly one pack. The answer with code 5 refuses it, so the
    // bought count stays at 3 and the callback does not run a fourth time.
    PropsMiss::coin(2300, counting());
    const auto view = open<qz::MissView>();
    ASSERT_TRUE(view);
    press(*view, "confirm_btn");
    answer("MALL.buyShopOutfit", {{"message", 5}}, 5);
    EXPECT_EQ(qz::ShopModels::find(7)->field("num"), 3);
    EXPECT_EQ(done, 3);
}

}  // namespace
