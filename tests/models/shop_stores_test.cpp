/*
 * Checks three stores that feed the shop screens: the secret shop's offers, the gift boxes with
 * their keys and limits, and the recruit list with its god count. Server data goes in through a
 * load, an answer or a direct fill, and the tests read the records back with the ids in the order
 * the store gives them. Two tests also listen to store events, and they bind before the step that
 * raises them, since a later listener would miss it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/EventArgs.h"
#include "lib/StoreRegistry.h"
#include "models/GiftBoxModels.h"
#include "models/RecruitModels.h"
#include "models/SecretShopModels.h"
#include "support/ModelsTest.h"

namespace {

using qz::GiftBoxModels;
using qz::Json;
using qz::RecruitModels;
using qz::SecretShopModels;
using ::testing::ElementsAre;

class ShopStoresTest : public testsupport::ModelsTest {
protected:
    ShopStoresTest() {
        SecretShopModels::setup();
        GiftBoxModels::setup();
        RecruitModels::setup();
    }
    ~ShopStoresTest() override {
        SecretShopModels::reset();
        RecruitModels::reset();
    }
    // Keeps the order of all(), so callers can check sorting as well as content.
    template <class M>
    static std::vector<int> ids() {
        std::vector<int> out;
        for (const auto& r : M::all()) out.push_back(r->id().template get<int>());
        return out;
    }
};

TEST_F(ShopStoresTest, SecretShopOffersComeSortedAndTheLastListWins) {
    std::vector<std::int64_t> tokens;
    // Bound before the load, so that the token number of the first answer is caught.
    SecretShopModels::store()->bind(
        "setTokenNum", [&](qz::BaseClass&, const qz::Args& a) { tokens.push_back(qz::arg<std::int64_t>(a, 0)); });
    SecretShopModels::load();
    answer("MALL.openMysticalShop",
           {{"message", 1},
            {"surplusTime", 600},
            {"tokenNum", 12},
            {"infoList", {{{"id", 5}, {"isBuy", 0}}, {{"id", 2}, {"isBuy", 1}}, {{"id", 9}}, {{"id", 77}}}}});
    EXPECT_THAT(ids<SecretShopModels>(), ElementsAre(2, 5, 9));  // 77 has no row
    EXPECT_EQ(SecretShopModels::find(2)->field("isBuy"), 1);
    EXPECT_EQ(SecretShopModels::find(5)->field("baseOutfitId"), 170001);
    EXPECT_EQ(SecretShopModels::find(5)->field("count"), 5);
    EXPECT_EQ(SecretShopModels::surplusTime(), 600);
    EXPECT_THAT(tokens, ElementsAre(12));

    // With both lists present, outfitList is taken and id 1 from infoList never shows up. The data
    // has no tokenNum, so the earlier 12 stays.
    SecretShopModels::fillData(
        {{"surplusTime", 60}, {"infoList", {{{"id", 1}}}}, {"outfitList", {{{"id", 9}}, {{"id", 2}}}}});
    EXPECT_THAT(ids<SecretShopModels>(), ElementsAre(2, 9));
    EXPECT_EQ(SecretShopModels::tokenNum(), 12);
}

TEST_F(ShopStoresTest, BoxesLeftAndUpdatesAfterTheThreeSaves) {
    GiftBoxModels::load();
    EXPECT_EQ(GiftBoxModels::getGoldBox()->field("key_name"), "金钥匙");
    EXPECT_EQ(GiftBoxModels::getShopKeyById(2)["id"], 12);

    std::vector<Json> seen;
    // The class "update" has no data; the store's per-record "update" carries the record.
    GiftBoxModels::store()->bind("update", [&](qz::BaseClass&, const qz::Args& a) {
        // Reading the copper box inside the handler shows what a listener would find at that
        // moment. The empty-argument test filters out the per-record updates.
        if (a.empty()) seen.push_back(GiftBoxModels::getCopperBox()->field("bought"));
    });
    GiftBoxModels::setBought({{"goldBuyNum", 1}, {"silverBuyNum", 2}, {"copperBuyNum", 4}});
    EXPECT_THAT(seen, ElementsAre(Json(4)));  // the copper box was saved before "update"

    struct Case {
        int box, vipLv;
        double left;
    };
    // Box 1 at VIP 1 has a limit of 2, and 1 gold box was bought, which leaves 1. The other two
    // subtract 2 and 4 from -1.
    for (const auto& c : {Case{1, 1, 1}, Case{2, 2, -3}, Case{3, 0, -5}}) {
        account->set("vipLv", c.vipLv);
        account->save();
        // Box 2 has no entry for VIP 2 and box 3 no limit: -1 minus the bought count.
        EXPECT_EQ(GiftBoxModels::getMaxNumById(c.box), c.left) << c.box;
    }
    GiftBoxModels::addKeyByIdAndNum(1, 3);
    EXPECT_EQ(GiftBoxModels::getGoldBox()->field("keys"), 3);
}

TEST_F(ShopStoresTest, GodCountStartsAtNineAfterLoadAndForgetsOnRestart) {
    // Before a load there is no count at all, which differs from a count of zero.
    EXPECT_FALSE(RecruitModels::getGodCount());
    RecruitModels::load({{{"id", 5}, {"baseMercenary.id", 180101}}, {{"id", 3}, {"baseMercenary.id", 180102}}});
    EXPECT_EQ(RecruitModels::getGodCount(), 9);
    // The recruits keep the order they were given in, 5 before 3, unlike the secret shop's offers.
    EXPECT_THAT(ids<RecruitModels>(), ElementsAre(5, 3));
    RecruitModels::setGodCount(4);
    EXPECT_EQ(RecruitModels::getGodCount(), 4);
    // Destroys the registered stores, and the god count goes with them, so it reads as absent
    // again instead of 4 or 9.
    qz::StoreRegistry::destroyAll();
    EXPECT_FALSE(RecruitModels::getGodCount());
}

}  // namespace
