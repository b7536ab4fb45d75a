#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controllers/SocketController.h"
#include "data/GameConfig.h"
#include "data/ModelRegistry.h"
#include "lib/App.h"
#include "lib/StoreRegistry.h"
#include "models/DestinyModels.h"
#include "models/EmbattleModels.h"
#include "models/EquipModels.h"
#include "models/GuardModels.h"
#include "models/RoleModels.h"
#include "platform/FileUtils.h"
#include "support/FramePump.h"
#include "support/GameServerTest.h"

namespace {

using qz::EmbattleModels;
using qz::EquipModels;
using qz::GuardModels;
using qz::Json;
using qz::SocketController;

// The client logged in to the test game server with the shipped tables, the first role in the
// game, and the collection stores set up.
struct GuardEndToEnd : testsupport::GameServerTest {
    GuardEndToEnd() : GameServerTest("qz_guard_e2e_") {
        previousPaths = platform::FileUtils::shared().getSearchPaths();
        platform::FileUtils::shared().setSearchPaths({"", "res/"});
        qz::GameConfig::shared().load();
        enterGameWithFirstRole();
        GuardModels::setup();
        EquipModels::setup();
        EmbattleModels::setup();
        qz::DestinyModels::setup();
        qz::DestinyModels::load();
        GuardModels::hooks().showFadeOutText = [this](const std::string& text, int, const std::string&) {
            fades.push_back(text);
        };
    }
    ~GuardEndToEnd() override {
        GuardModels::hooks() = {};
        qz::StoreRegistry::destroyAll();
        qz::StoreRegistry::clear();
        qz::ModelRegistry::unregisterKind("mercenary");
        qz::ModelRegistry::unregisterKind("equip");
        SocketController::destroyInstance();
        qz::GameConfig::shared().reset();
        platform::FileUtils::shared().setSearchPaths(previousPaths);
    }

    std::vector<std::string> previousPaths;
    std::vector<std::string> fades;
};

TEST_F(GuardEndToEnd, LoadsBindsEnhancesAndLevelsUpAgainstTheServer) {
    ASSERT_TRUE(raised(EquipModels::store(), "refresh", [] { EquipModels::load(); }));
    ASSERT_TRUE(raised(EmbattleModels::store(), "refresh", [] { EmbattleModels::load(); }));
    ASSERT_TRUE(raised(GuardModels::store(), "refresh", [] { GuardModels::load(); }));
    EXPECT_EQ(last("BAG.openBag").record, (Json{{"bagType", 7}}));
    EXPECT_EQ(last("MERCENARY.openMercenaryUI").record, (Json{{"roleId", 1001}}));
    EXPECT_EQ(EquipModels::count(), 4u);
    EXPECT_EQ(EmbattleModels::count(), 2u);
    ASSERT_EQ(GuardModels::count(), 4u);
    EXPECT_EQ(GuardModels::first()->id(), 1) << "the leader first";
    EXPECT_EQ(GuardModels::bagSize(), 100);
    // The clothes' stats come from the row and the kept wash, not from the hp the server sent.
    EXPECT_EQ(EquipModels::find(102)->get("hp"), 0);
    EXPECT_EQ(EquipModels::find(102)->get("def"), 90);

    // Bind the free hat to slot 2: the card of that slot gets its hp.
    const double hpBefore = GuardModels::find(2)->get("hp").get<double>();
    ASSERT_TRUE(raised(EmbattleModels::store(), "equip_change", [] { EmbattleModels::getByIndex(2)->bindEquip(103); }));
    EXPECT_EQ(last("BAG.useOutfit").record,
              (Json{{"bagType", 1}, {"num", 1}, {"outfitId", 103}, {"mRoleId", 2}, {"position", 2}}));
    EXPECT_EQ(EquipModels::find(103)->get("position"), 2);
    EXPECT_GT(GuardModels::find(2)->get("hp").get<double>(), hpBefore);

    // Enhance the clothes by a scripted critical gain of 3: the text, the level and the wearer.
    servlets.collection.strongGains = {3};
    const double leaderDef = GuardModels::find(1)->get("def").get<double>();
    ASSERT_TRUE(raised(EquipModels::store(), "strong", [] { EquipModels::find(102)->strong(1); }));
    EXPECT_EQ(EquipModels::find(102)->get("strongNum"), 3);
    EXPECT_EQ(EquipModels::find(102)->get("strongCoinSum"), 300);
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_EQ(fades[0], "强化暴击，等级提升<color value=\"255,0,0\">3</color>级!");
    EXPECT_GT(GuardModels::find(1)->get("def").get<double>(), leaderDef);

    // A reiki level-up of card 2.
    std::vector<double> levelUps;
    GuardModels::store()->bind("level_up", [&](const qz::Args& args) { levelUps.push_back(qz::arg<double>(args, 1)); });
    ASSERT_TRUE(raised(GuardModels::store(), "update", [] { GuardModels::find(2)->upLevelLingqiUp(); }));
    until([&] { return !levelUps.empty(); });
    EXPECT_EQ(GuardModels::find(2)->get("level"), 11);
    ASSERT_EQ(fades.size(), 2u);
    EXPECT_EQ(fades[1], "升级成功，等级提升<color value=\"255,0,0\">1</color>级!");
    ASSERT_EQ(levelUps.size(), 1u);
    EXPECT_GT(levelUps[0], 1);
    EXPECT_LT(levelUps[0], 2);
}

TEST_F(GuardEndToEnd, RefusedAndMalformedRepliesChangeNothing) {
    ASSERT_TRUE(raised(EquipModels::store(), "refresh", [] { EquipModels::load(); }));

    // A refused load raises "load_error" with the code and leaves the store as it was.
    servlets.collection.refuseNext("BAG.openBag", 17);
    Json code;
    GuardModels::store()->one("load_error", [&](const qz::Args& args) { code = qz::arg<Json>(args, 0); });
    GuardModels::load();
    ASSERT_TRUE(until([&] { return !code.is_null(); }));
    EXPECT_EQ(code, 17);
    EXPECT_EQ(GuardModels::count(), 0u);

    // A mistyped enhance level fails with the service and field named, and nothing changes.
    servlets.collection.mistype("OUTFIT.strong", "strongNum");
    EquipModels::find(102)->strong(1);
    ASSERT_TRUE(until([&] { return !errors.empty(); }));
    EXPECT_NE(errors.back().message.find("OUTFIT.strong"), std::string::npos) << errors.back().message;
    EXPECT_NE(errors.back().message.find("strongNum"), std::string::npos);
    EXPECT_EQ(EquipModels::find(102)->get("strongNum"), 0);
    EXPECT_TRUE(fades.empty());
}

}  // namespace
