/*
 * Runs the economy stores through a real login session against the test game server and its
 * fixture data. Each test sets up the stores, binds counters to their events, loads them, and then
 * advances the clock until the expected events have arrived. The first test covers loading and
 * server pushes; the second follows a purchase from the shortfall popup to the request the server
 * received. Stores and tables are shared by the whole process, so the fixture empties them at the
 * end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "controllers/SocketController.h"
#include "data/GameConfig.h"
#include "lib/App.h"
#include "lib/StoreRegistry.h"
#include "models/ArenaModels.h"
#include "models/AstrologyModels.h"
#include "models/ChatModels.h"
#include "models/MailModels.h"
#include "models/NpcTeamModels.h"
#include "models/PackageModels.h"
#include "models/RoleModels.h"
#include "models/SecretShopModels.h"
#include "models/ShopModels.h"
#include "models/TaskModels.h"
#include "platform/scene/Director.h"
#include "platform/touch/TouchInjector.h"
#include "server/EconomyFixtures.h"
#include "support/FramePump.h"
#include "support/GameServerServlets.h"
#include "support/GameServerTest.h"
#include "support/NodeSearch.h"
#include "views/popups/MissView.h"
#include "views/popups/PropsMiss.h"

namespace {

using gameserver::EconomyFixtures;
using qz::Json;

// The stores loaded through the real session against the test game server's fixtures.
struct EconomyServerTest : testsupport::GameServerTest {
    EconomyServerTest() : GameServerTest("qz_economy_") {
        // The tables are loaded before the role enters the game, so that whatever the login
        // triggers can already read them.
        qz::GameConfig::shared().load();
        enterGameWithFirstRole();
    }
    ~EconomyServerTest() override {
        // The stores go before the tables, so no record is left behind that refers to unloaded
        // rows.
        qz::StoreRegistry::destroyAll();
        qz::StoreRegistry::clear();
        qz::GameConfig::shared().reset();
    }
    // Replies and pushes arrive only while the clock moves, so each wait has to pump frames. The
    // limit keeps a missing event from hanging the test, and callers assert the result.
    bool pump(const std::function<bool()>& done) { return testsupport::pumpUntil(clock, done, 1200); }
};

TEST_F(EconomyServerTest, StoresLoadAndHearTheirPushes) {
    qz::ChatModels::setup();
    qz::MailModels::setup();
    qz::ShopModels::setup();
    qz::NpcTeamModels::setup();  // the arena's non-player rivals
    qz::ArenaModels::setup();
    qz::PackageModels::setup();
    qz::TaskModels::setup();
    qz::AstrologyModels::setup();
    qz::SecretShopModels::setup();

    int refreshed = 0;
    // Bound before the loads start, so that no refresh is missed. The chat store and the
    // non-player teams are not counted, which leaves seven stores.
    for (const auto& store :
         {qz::MailModels::store(), qz::ShopModels::store(), qz::ArenaModels::store(), qz::PackageModels::store(),
          qz::TaskModels::store(), qz::AstrologyModels::store(), qz::SecretShopModels::store()})
        store->bind("refresh", [&] { ++refreshed; });
    qz::ChatModels::load();
    qz::MailModels::load();
    qz::ShopModels::load();
    qz::ArenaModels::load();
    qz::PackageModels::load();
    qz::TaskModels::load();
    qz::AstrologyModels::load();
    qz::SecretShopModels::load();
    // Besides the seven refreshes, the wait needs the first-payment status to be an object, since
    // a refresh alone does not show that it has arrived.
    ASSERT_TRUE(pump([&] { return refreshed >= 7 && qz::ShopModels::firstPayStatus().is_object(); })) << refreshed;
    EXPECT_EQ(qz::MailModels::count(), 2u);
    EXPECT_EQ(qz::ShopModels::find(1)->field("num"), 2);
    EXPECT_EQ(qz::ArenaModels::roleInfo().value("ranking", Json()), 3);  // the player is among the rivals
    EXPECT_EQ(qz::TaskModels::count(), 3u);
    EXPECT_EQ(qz::SecretShopModels::count(), 3u);
    EXPECT_EQ(qz::AstrologyModels::starNum(), 4);
    EXPECT_EQ(qz::PackageModels::loginCount(), 1);  // row 1 claimed, row 2 open, 3 and 4 locked

    // These counters are bound after loading has finished, so they count what the pushes below
    // cause and not the initial records.
    int mails = 0, bulletins = 0, vip = 0;
    qz::MailModels::store()->bind("create", [&] { ++mails; });
    qz::ChatModels::store()->bind("receivedBulletin", [&] { ++bulletins; });
    qz::ShopModels::store()->bind("VIPLvup", [&] { ++vip; });
    game.push("EMAIL.callFromServer100", EconomyFixtures::mailPush());
    game.push("CHAT.callFromServer101", EconomyFixtures::bulletinPush());
    game.push("ROLE.callFromServer102", EconomyFixtures::playTimePush());
    game.push("VIP.callFromServer100", EconomyFixtures::vipPush());
    ASSERT_TRUE(pump([&] { return mails == 1 && bulletins == 2 && vip == 1; }));
    // The pushed mail comes before the two that were loaded.
    EXPECT_EQ(qz::MailModels::first()->id(), 3);
}

TEST_F(EconomyServerTest, ShortfallPopupBuysOnTheServerWhenTapped) {
    qz::ShopModels::setup();
    int refreshed = 0;
    qz::ShopModels::store()->bind("refresh", [&] { ++refreshed; });
    qz::ShopModels::load();
    ASSERT_TRUE(pump([&] { return refreshed == 1; }));
    const auto role = qz::RoleModels::curRole();
    // The role starts with 100 coins, which makes the shortfall below 700 - 100 = 600, and with
    // money to pay for the packs.
    role->set("userMoney", 1000);
    role->set("coin", 100);
    role->save();

    int done = 0;
    qz::PropsMiss::coin(700, [&] { ++done; });  // 600 short: two packs of 300
    // Lets the popup enter the running scene; the search below looks only there.
    clock.advance(1, 0.02);
    const auto view = testsupport::NodeSearch::inRunningScene<qz::MissView>();
    ASSERT_TRUE(view);
    const auto button = view->getNode("confirm_btn");
    // The tap goes to the middle of the button in world coordinates, so it passes through touch
    // dispatch and would miss a covered or misplaced button.
    const auto size = button->getContentSize();
    platform::TouchInjector finger;
    finger.tap(button->convertToWorldSpace({size.width / 2, size.height / 2}));
    ASSERT_TRUE(pump([&] { return done == 1; }));
    // The log also holds the requests of the login and of the shop load, so the purchase is
    // searched by its service name.
    const auto& requests = game.requests();
    const auto bought =
        std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.service == "MALL.buyShopOutfit"; });
    ASSERT_NE(bought, requests.end());
    EXPECT_EQ(bought->record, Json({{"baseShopId", 7}, {"num", 2}}));
    // The purchase must also show in the local shop record, not just in the request.
    EXPECT_EQ(qz::ShopModels::find(7)->field("num"), 2);
}

}  // namespace
