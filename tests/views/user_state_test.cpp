/*
 * Checks the currency bar by changing one of its sources and reading back the label texts. The
 * sources are a role record, the bag and shop hooks, the shop's token event, direct setters and
 * the surrounding container. The fixture owns the role and the shop and exposes the role through
 * the process-wide hooks, so those hooks are set before a bar is made and cleared when a test
 * ends. Time moves by the test clock, which drives the bar's periodic refresh.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "lib/AppHooks.h"
#include "lib/Display.h"
#include "lib/Record.h"
#include "platform/scene/Director.h"
#include "platform/scene/Label.h"
#include "platform/touch/TouchInjector.h"
#include "support/SceneTest.h"
#include "views/FeatureBgView.h"
#include "views/ScreenHooks.h"
#include "views/UserState.h"

namespace {

using platform::Director;
using qz::Json;

// Stands in for the secret shop's class, the emitter of "setTokenNum".
class ShopEvents : public qz::BaseClass, public qz::Events {
public:
    // BaseClass is listed first among the bases, so it is already constructed when Events receives
    // a reference to it.
    ShopEvents() : Events(static_cast<qz::BaseClass&>(*this)) {}
};

class UserStateTest : public testsupport::SceneTest {
protected:
    // Hooks are shared by the whole process, so they are emptied first; a hook set elsewhere would
    // otherwise feed these counters.
    UserStateTest() {
        qz::ScreenHooks::clear();
        qz::UserState::registerClass();
        role->load({{"coin", 1500},
                    {"userMoney", 30},
                    {"physical", 40},
                    {"max_physical", 120},
                    {"power", 8},
                    {"max_power", 10},
                    {"hunyu", 77}});
        // The lambda reads the member at call time and captures this, so it must be gone before
        // the fixture is.
        qz::AppHooks::shared().curRole = [this] { return role; };
    }
    ~UserStateTest() override {
        qz::ScreenHooks::clear();
        qz::AppHooks::clear();
    }
    // The scene holds the bar as well as the caller, so both references must go before the bar is
    // destroyed.
    std::shared_ptr<qz::UserState> bar() {
        auto made = qz::CCBLayer::create<qz::UserState>();
        scene->addChild(made);
        return made;
    }
    static std::string text(const qz::UserState& bar, const std::string& outlet) {
        return bar.getNode<platform::Label>(outlet)->getString();
    }

    qz::RecordPtr role = std::make_shared<qz::Record>();
    ShopEvents shop;
};

TEST_F(UserStateTest, CountersComeFromTheRoleTheBagAndTheShop) {
    std::optional<std::int64_t> tokens;
    int askedItem = 0;
    // Both hooks capture locals by reference, so the test can change tokens later and see which
    // item id was asked for.
    qz::ScreenHooks::shared().outfitCount = [&](int item) {
        askedItem = item;
        return 3;
    };
    qz::ScreenHooks::shared().secretShopTokenNum = [&] { return tokens; };
    auto b = bar();
    EXPECT_EQ(text(*b, "silver_coin_txt"), "1500");
    EXPECT_EQ(text(*b, "coin_txt"), "30");
    EXPECT_EQ(text(*b, "strength_txt"), "40/120");
    EXPECT_EQ(text(*b, "endurance_txt"), "8/10");
    EXPECT_EQ(text(*b, "hunyu_txt"), "77");
    EXPECT_EQ(text(*b, "take_txt"), "3");
    EXPECT_EQ(askedItem, 110013);
    EXPECT_EQ(text(*b, "token_num_txt"), "");  // until the shop knows a count

    tokens = 9;
    b->updateRoleInfo();
    EXPECT_EQ(text(*b, "token_num_txt"), "9");
}

TEST_F(UserStateTest, AChangeShowsWithinTheRefreshInterval) {
    auto b = bar();
    role->set("physical", 41);
    // One second is too short for a refresh, while 1.25 s in total is enough. The later coin
    // change gets a full 1.25 s again, so the refresh repeats.
    clock.advance(1.0, 0.05);
    EXPECT_EQ(text(*b, "strength_txt"), "40/120");
    clock.advance(0.25, 0.05);
    EXPECT_EQ(text(*b, "strength_txt"), "41/120");
    role->set("coin", 9);
    clock.advance(1.25, 0.05);
    EXPECT_EQ(text(*b, "silver_coin_txt"), "9");
}

TEST_F(UserStateTest, TokenEventAndSettersWriteTheirCounters) {
    qz::ScreenHooks::shared().secretShopEvents = [this] { return &shop; };
    auto b = bar();
    // A 64-bit integer, a Json number and a plain int are all accepted for the count; a text makes
    // emit throw to its caller and leaves the label at 15.
    shop.emit("setTokenNum", 12LL);
    EXPECT_EQ(text(*b, "token_num_txt"), "12");
    // The shop passes the count as the reply held it, or as a plain number; never a text.
    shop.emit("setTokenNum", Json(14));
    EXPECT_EQ(text(*b, "token_num_txt"), "14");
    shop.emit("setTokenNum", 15);
    EXPECT_EQ(text(*b, "token_num_txt"), "15");
    EXPECT_THAT([&] { shop.emit("setTokenNum", std::string("16")); },
                ::testing::ThrowsMessage<qz::Error>(
                    "event \"setTokenNum\": argument 0 (count) is a text where a number is read"));
    EXPECT_EQ(text(*b, "token_num_txt"), "15");
    b->setOutfitNum("", 4);
    b->setStars(25);
    EXPECT_EQ(text(*b, "outfit_num_txt"), "4");
    EXPECT_EQ(text(*b, "star_txt"), "25");

    // The listening ends with the bar.
    b->removeFromParent();
    // Detaching leaves this last reference, so the bar ends here; the next emit must find no
    // listener and record no error.
    b.reset();
    shop.emit("setTokenNum", 13LL);
    EXPECT_TRUE(errors.empty());
}

TEST_F(UserStateTest, ContainerPassesNumbersAndSequencesToItsBar) {
    auto bg = qz::FeatureBgView::getInstance();
    auto b = bg->userState();
    ASSERT_TRUE(b);
    bg->setStars(3);
    bg->setToken(5);
    bg->setOutfitNum(7);
    EXPECT_EQ(text(*b, "star_txt"), "3");
    EXPECT_EQ(text(*b, "token_num_txt"), "5");
    EXPECT_EQ(text(*b, "outfit_num_txt"), "7");
    // The sequence swaps which counters are visible, and a frame is run before the visibility is
    // read.
    bg->setUserState("Destiny");
    frame();
    EXPECT_TRUE(b->getNode("star_txt")->isVisible());
    EXPECT_FALSE(b->getNode("strength_txt")->isVisible());
    bg->setUserState("Default");
    frame();
    EXPECT_FALSE(b->getNode("star_txt")->isVisible());
    EXPECT_TRUE(b->getNode("strength_txt")->isVisible());
    // The container is a per-class instance, so it is taken down here rather than left for a later
    // test.
    bg->removeFromParent();
}

TEST_F(UserStateTest, AddCoinOpensTheRechargeOrLogsThatItIsMissing) {
    auto b = bar();
    // With no recharge hook set, the press writes a console line naming the view instead of
    // failing.
    b->onAddCoin();
    EXPECT_TRUE(console.contains("VipView"));
    int opened = 0;
    qz::ScreenHooks::shared().openVipRecharge = [&] { ++opened; };
    platform::TouchInjector finger;
    auto button = b->getNode("add_coin_btn");
    // The tap needs world coordinates, and half the content size is the button's centre in its own
    // space.
    finger.tap(button->convertToWorldSpace({button->getContentSize().width / 2, button->getContentSize().height / 2}));
    EXPECT_EQ(opened, 1);
}

TEST_F(UserStateTest, NoRoleLeavesTheCountersAsTheLayoutHasThem) {
    // Removes the role hook the constructor set, so the bar has no role to read and the layout's
    // own "0/0" stays.
    qz::AppHooks::clear();
    auto b = bar();
    EXPECT_EQ(text(*b, "strength_txt"), "0/0");
    EXPECT_TRUE(errors.empty());
}

}  // namespace
