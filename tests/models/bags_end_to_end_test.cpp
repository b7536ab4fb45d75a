/*
 * Runs the bag stores against a test game server over the real client path, from login to item
 * use, compounding, strengthening and looting. The fixture builds the process-wide state, and its
 * destructor takes it down again. Replies arrive on later frames, so each step starts an action
 * and then waits for a store event or a condition before it checks anything. The single test is
 * one long story: later steps rely on the items that earlier ones left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controllers/SocketController.h"
#include "data/GameConfig.h"
#include "data/ModelRegistry.h"
#include "lib/App.h"
#include "lib/EventArgs.h"
#include "lib/Session.h"
#include "lib/StoreRegistry.h"
#include "models/EmbattleModels.h"
#include "models/EquipModels.h"
#include "models/FragmentModels.h"
#include "models/GuardModels.h"
#include "models/NatureModels.h"
#include "models/NpcTeamModels.h"
#include "models/RefiningModels.h"
#include "models/TreasureModels.h"
#include "platform/FileUtils.h"
#include "support/FramePump.h"
#include "support/GameServerTest.h"

namespace {

using qz::FragmentModels;
using qz::Json;
using qz::NatureModels;
using qz::TreasureModels;

// The client logged in to the test game server with the shipped tables, and the bag stores set up.
struct BagsEndToEnd : testsupport::GameServerTest {
    // The old search paths are saved before they are replaced, and the new ones are in place
    // before the tables are loaded. Login comes next, and only then are the stores set up.
    BagsEndToEnd() : GameServerTest("qz_bags_e2e_") {
        previousPaths = platform::FileUtils::shared().getSearchPaths();
        platform::FileUtils::shared().setSearchPaths({"", "res/"});
        qz::GameConfig::shared().load();
        enterGameWithFirstRole();
        qz::GuardModels::setup();
        qz::EquipModels::setup();
        qz::EmbattleModels::setup();
        qz::NpcTeamModels::setup();
        NatureModels::setup();
        FragmentModels::setup();
        TreasureModels::setup();
        qz::RefiningModels::setup();
    }
    // Undoes process-wide state that would otherwise outlive the fixture. The live stores are
    // destroyed before the registry forgets them, then the model kinds are unregistered, and the
    // saved search paths go back last.
    ~BagsEndToEnd() override {
        qz::StoreRegistry::destroyAll();
        qz::StoreRegistry::clear();
        for (const char* kind :
             {"mercenary", "equip", "treasure", "nature", "equip_fragment", "mercenary_fragment", "treasure_fragment"})
            qz::ModelRegistry::unregisterKind(kind);
        qz::SocketController::destroyInstance();
        qz::GameConfig::shared().reset();
        platform::FileUtils::shared().setSearchPaths(previousPaths);
    }
    // Counts the requests that reached the server for one service; each comparison adds 0 or 1.
    std::size_t sent(const std::string& service) const {
        std::size_t n = 0;
        for (const auto& request : game.requests()) n += request.service == service;
        return n;
    }

    std::vector<std::string> previousPaths;
};

// Do not reorder the blocks without tracing the ids: stack 402 is used twice, and talisman 305
// must survive the strengthening to be refined away at the end.
TEST_F(BagsEndToEnd, ItemsFragmentsAndTreasuresAgainstTheServer) {
    // The loading road: items, then the three fragment bags, each reply in a frame of its own.
    ASSERT_TRUE(raised(NatureModels::store(), "refresh", [] { NatureModels::load(); }));
    // Keeps the running total at each refresh, not the size of each bag: 1, 2, 5 means that the
    // three bags brought 1, 1 and 3 rows. Waiting for three entries makes sure the last bag is in
    // before the next load starts.
    std::vector<std::size_t> pieces;
    FragmentModels::store()->bind("refresh", [&] { pieces.push_back(FragmentModels::count()); });
    FragmentModels::load();
    ASSERT_TRUE(until([&] { return pieces.size() == 3; }));
    EXPECT_EQ(pieces, (std::vector<std::size_t>{1, 2, 5}));
    ASSERT_TRUE(raised(qz::EquipModels::store(), "refresh", [] { qz::EquipModels::load(); }));
    ASSERT_TRUE(raised(qz::EmbattleModels::store(), "refresh", [] { qz::EmbattleModels::load(); }));
    ASSERT_TRUE(raised(TreasureModels::store(), "refresh", [] { TreasureModels::load(); }));
    ASSERT_TRUE(raised(qz::GuardModels::store(), "refresh", [] { qz::GuardModels::load(); }));
    EXPECT_EQ(NatureModels::count(), 6u);
    EXPECT_EQ(NatureModels::bagSize(), 60);
    EXPECT_EQ(TreasureModels::count(), 5u);
    EXPECT_EQ(TreasureModels::first()->id(), 301) << "the worn treasure first";

    // Seven pills over the stacks of five and four: two requests, one stack left with two.
    std::vector<Json> used;
    NatureModels::store()->bind("onUse", [&](const qz::Args& args) { used.push_back(qz::arg<Json>(args, 0)); });
    // Each pill is worth 20, so the first request uses 5 for 100 and empties stack 401, and the
    // second uses 2 for 40 and takes stack 402 from four to two.
    NatureModels::use(90001, 7);
    ASSERT_TRUE(until([&] { return used.size() == 2; }));
    EXPECT_EQ(used[0], (Json{{"id", 90001}, {"str", "1004:100"}}));
    EXPECT_EQ(used[1], (Json{{"id", 90001}, {"str", "1004:40"}}));
    EXPECT_FALSE(NatureModels::exists(401));
    EXPECT_EQ(NatureModels::getOutfitCount(90001), 2);
    EXPECT_EQ(servlets.collection.items[0]["lapNum"], 2) << "the server agrees";

    // A mistyped count fails naming the service and the field, and the stack stays.
    servlets.collection.mistype("BAG.useOutfit", "num");
    // The wait is on the error list, because the malformed reply ends in an error and not in a
    // normal use.
    NatureModels::find(402)->use(1);
    ASSERT_TRUE(until([&] { return !errors.empty(); }));
    EXPECT_NE(errors.back().message.find("BAG.useOutfit"), std::string::npos) << errors.back().message;
    EXPECT_NE(errors.back().message.find("num"), std::string::npos);
    EXPECT_EQ(NatureModels::getOutfitCount(90001), 2);

    ASSERT_TRUE(raised(NatureModels::store(), "sell", [] { NatureModels::sell({404}); }));
    EXPECT_FALSE(NatureModels::exists(404));

    // Twelve pieces of ten make the sword: the item push brings the sword and the pieces left.
    std::vector<Json> pushed;
    auto* session = qz::Session::current();
    ASSERT_NE(session, nullptr);
    // The listener writes to a local vector by reference, so its handle is kept and the listener
    // is removed once the push has been checked.
    auto listener = session->listenServiceEvent("OUTFIT.callFromServer101",
                                                [&](qz::BaseClass&, const Json& record) { pushed.push_back(record); });
    // Twelve pieces less the ten consumed leave 2, which is the lapNum of the second record in the
    // push.
    FragmentModels::find(501)->compoundEquips();
    ASSERT_TRUE(until([&] { return !pushed.empty(); }));
    ASSERT_EQ(pushed[0]["outfitList"].size(), 2u);
    EXPECT_EQ(pushed[0]["outfitList"][0]["baseOutfit.id"], 200001);
    EXPECT_EQ(pushed[0]["outfitList"][1]["lapNum"], 2);
    session->stopListenServiceEvent("OUTFIT.callFromServer101", listener);

    // T1 eats the talisman (60 + 40 eaten before) and the fodder (500): 2,100 completes level 5.
    const auto t1 = TreasureModels::find(301);
    EXPECT_EQ(t1->getUpInfo(1), (Json{{"atk", 40}, {"crit", 5}}));
    {
        // The order is part of the check. All three candidates are offered, but only 302 and 303
        // are eaten below.
        std::vector<int> offered;
        for (const auto& f : t1->getFodders()) offered.push_back(f->id().get<int>());
        EXPECT_EQ(offered, (std::vector<int>{305, 302, 303}));
    }
    ASSERT_TRUE(raised(TreasureModels::store(), "update", [&] { t1->strong({302, 303}); }));
    // Looked up afresh, so the values are those the store holds after the update.
    EXPECT_EQ(TreasureModels::find(301)->get("strongNum"), 6);
    EXPECT_EQ(TreasureModels::find(301)->get("strongExp"), 2100);
    ASSERT_TRUE(raised(TreasureModels::store(), "update", [] { TreasureModels::find(301)->refine(); }));
    // Compared with the reading before the meal, attack is up by 4 and crit by 5. This is read
    // after both strengthening and refining, so it shows their joint effect.
    EXPECT_EQ(TreasureModels::find(301)->getUpInfo(1), (Json{{"atk", 44}, {"crit", 10}}));

    // The fragment collection, the loot targets and a loot fight.
    Json maps;
    TreasureModels::store()->bind("gotCompoundInfo", [&](const qz::Args& args) { maps = qz::arg<Json>(args, 0); });
    TreasureModels::getCompoundInfo();
    ASSERT_TRUE(until([&] { return !maps.is_null(); }));
    EXPECT_EQ(maps["treasureMaps"].size(), 4u);
    EXPECT_EQ(maps["avoid"], (Json{{"num", 2}, {"surplus", 3600}}));
    Json targets;
    TreasureModels::store()->bind("gotLootInfo", [&](const qz::Args& args) { targets = qz::arg<Json>(args, 0); });
    TreasureModels::getLootInfo(1430001, 300001);
    ASSERT_TRUE(until([&] { return !targets.is_null(); }));
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_EQ(targets[0]["name"], "乙");
    EXPECT_EQ(targets[2]["name"], "山贼小队");
    ASSERT_TRUE(raised(TreasureModels::store(), "lootSuccess", [] { TreasureModels::fight(1002, 1, 1430001); }));
    // The push that follows the fight is seen through its console line. Waiting for it keeps it
    // from arriving in the middle of the second fight.
    ASSERT_TRUE(until([&] { return console.contains("TREASURE.callFromServer100: "); }));
    // Calling fight() without arguments must still send a request, which the count of two
    // confirms.
    ASSERT_TRUE(raised(TreasureModels::store(), "lootSuccess", [] { TreasureModels::fight(); }));
    EXPECT_EQ(sent("TREASURE.fight"), 2u);

    // Refining a talisman away.
    Json award;
    qz::RefiningModels::store()->bind("refined", [&](const qz::Args& args) { award = qz::arg<Json>(args, 0); });
    qz::RefiningModels::refine(3, {305});
    ASSERT_TRUE(until([&] { return !award.is_null(); }));
    EXPECT_EQ(award, "1002:500");
    EXPECT_FALSE(TreasureModels::exists(305));
}

}  // namespace
