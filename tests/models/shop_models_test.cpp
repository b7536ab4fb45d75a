/*
 * Drives the static ShopModels through faked server answers and pushes, then reads back purchase
 * counts, VIP progress, gifts and first-pay state. A test loads the shop, which leaves requests
 * waiting for the matching answers, and sets the account's VIP level, which the purchase limits
 * and the progress figures depend on. Events raised by the store are collected by name, so the
 * tests can check which came and in what order. The account is shared by the test and the models,
 * so it must be saved before a VIP-dependent value is read.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/EventArgs.h"
#include "models/ShopModels.h"
#include "support/ModelsTest.h"

namespace {

using qz::Json;
using qz::ShopModels;
using ::testing::ElementsAre;

class ShopTest : public testsupport::ModelsTest {
protected:
    ShopTest() {
        ShopModels::setup();
        // Recording starts after setup, because it needs the store that setup creates.
        record(*ShopModels::store(), {"refresh", "load_error", "firstPay", "VIPLvup"});
    }
    ~ShopTest() override { ShopModels::reset(); }

    void vip(int level, int exp = 0) {
        account->set("vipLv", level);
        account->set("vipExp", exp);
        account->save();
    }
    // Answers the shop request first and the first-pay request second. The defaults give an empty
    // purchase list and a first-pay status with no bits set.
    void loadShop(const Json& info = Json::array(), int firstPayStatus = 0) {
        ShopModels::load();
        answer("MALL.openShopUI", {{"message", 1}, {"infoList", info}});
        answer("VIP.viewFirstPayGift", {{"message", 1}, {"award", "1001:100"}, {"firstPayStatus", firstPayStatus}});
    }
};

TEST_F(ShopTest, PurchasesLeftByKindAndVipLevel) {
    loadShop({{{"baseShopId", 7}, {"num", 3}},
              {{"baseShopId", 1}, {"num", 2}},
              {{"baseShopId", 102}, {"num", 1}},
              {{"num", 9}}});
    struct Case {
        int shopId;
        int vipLv;
        double left;
    };
    const Case cases[] = {
        {7, 0, -4},                 // times 0: no limit, -1 minus num
        {1, 1, 8},                  // "0:5#1:10#...": 10 at VIP 1, minus 2
        {9, 2, 0},                  // "0:10#1:20": no entry for VIP 2
        {9, 1, 20},  {102, 1, -1},  // a VIP 2 pack at VIP 1: 0 minus num
        {102, 2, 0},                // times 1 minus num 1
        {103, 3, 1},
    };
    for (const auto& c : cases) {
        vip(c.vipLv);
        EXPECT_EQ(ShopModels::find(c.shopId)->getCanBuyCount(), c.left) << c.shopId << " at VIP " << c.vipLv;
    }
    EXPECT_EQ(ShopModels::find(1)->field("quality"), 2);  // from the goods' nature row
    EXPECT_TRUE(console.contains("entry without baseShopId skipped"));
    auto row = ShopModels::find(9);
    row->setNum(4);
    EXPECT_EQ(ShopModels::find(9)->field("num"), 4);
    EXPECT_EQ(ShopModels::find(9)->field("quality"), 2);  // stays across saves
}

TEST_F(ShopTest, AnUnreadableTimesEntryIsLoggedWithItsRowAndSkipped) {
    loadShop();
    vip(1);
    const auto row = ShopModels::find(9);
    // At VIP 1 the scan has to get past both bad entries to reach 1:20, so the result 20 shows
    // that one bad entry does not end the reading.
    row->set("times", "0:10#bad#1:x#1:20");
    EXPECT_EQ(row->getCanBuyCount(), 20);
    EXPECT_TRUE(console.contains("table shop row 9: times entry \"bad\" is not level:count"));
    EXPECT_TRUE(console.contains("table shop row 9: times entry \"1:x\" is not level:count"));
}

TEST_F(ShopTest, VipProgressAndGifts) {
    loadShop();
    EXPECT_EQ(ShopModels::maxVIPLv(), 3);
    struct Case {
        int level, exp;
        // The span of the current level, the part done and the part left. At VIP 1 with 300
        // points, 100 belong to the level before, so 200 of 400 are done and 200 are left.
        std::array<double, 3> progress;
    };
    const Case cases[] = {
        {0, 50, {100, 50, 50}}, {1, 300, {400, 200, 200}}, {3, 9000, {1000, 1000, 0}},  // at the top: X(2) - X(1), full
    };
    for (const auto& c : cases) {
        vip(c.level, c.exp);
        EXPECT_EQ(ShopModels::getVIPNextLvConsumption(), c.progress) << c.level;
    }
    EXPECT_EQ(ShopModels::getVIPGift(2).size(), 1u);  // gold 1001 dropped
    EXPECT_EQ(ShopModels::getVIPGift(2)[0]["id"], 100001);
    EXPECT_TRUE(ShopModels::getVIPGift(9).empty());
    EXPECT_THAT(ShopModels::getGiftList().size(), 4u);
}

TEST_F(ShopTest, FirstPayStatusBitsAndThePush) {
    struct Case {
        int bits;
        bool paid, got;
    };
    // Bit 2 means paid and bit 32 means got. 34 is 32 + 2, so both are true.
    for (const auto& c : {Case{2, true, false}, Case{34, true, true}, Case{32, false, true}}) {
        ShopModels::viewFirstPayGift();
        answer("VIP.viewFirstPayGift", {{"message", 1}, {"award", "1001:1"}, {"firstPayStatus", c.bits}});
        EXPECT_EQ(ShopModels::firstPayStatus(), Json({{"paid", c.paid}, {"got", c.got}})) << c.bits;
    }

    loadShop();
    ShopModels::load();  // a repeated load keeps one push listener
    EXPECT_EQ(session.listeners("VIP.callFromServer100"), 1u);
    // Drops the events of the loads, so that the list below holds what the two pushes raised.
    raised.clear();
    session.push("VIP.callFromServer100", {{"vipLv", 2}, {"vipExp", 700}});
    session.push("VIP.callFromServer100", {{"vipLv", 3}, {"vipExp", 1700}});
    // Two pushes give two level-ups but one firstPay, which comes with the first push.
    EXPECT_THAT(raised, ElementsAre("firstPay", "VIPLvup", "VIPLvup"));
    EXPECT_EQ(account->field("vipLv"), 3);
    EXPECT_EQ(account->field("vipExp"), 1700);

    // This answers the request of the repeated load above, which is still open.
    answer("MALL.openShopUI", {{"message", 9}}, 9);
    EXPECT_EQ(raised.back(), "load_error");
}

}  // namespace
