/*
 * Drives the pets, the dungeon and the bags through a logged-in client and a test game server,
 * from the first load to fights and mop-ups. The fixture's constructor loads the tables, logs in
 * and sets up the stores, and its destructor takes that shared state down again. Replies arrive
 * later than the calls that ask for them, so the tests wait on store events, or on a variable that
 * a bound handler fills, before they read any result. Records are looked up again after a change,
 * because expectations concern what the store holds by then. Stores must load in the order shown.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controllers/SocketController.h"
#include "data/GameConfig.h"
#include "data/ModelRegistry.h"
#include "lib/App.h"
#include "lib/EventArgs.h"
#include "lib/StoreRegistry.h"
#include "models/DestinyModels.h"
#include "models/EmbattleModels.h"
#include "models/EquipModels.h"
#include "models/FairyModels.h"
#include "models/FragmentModels.h"
#include "models/GuardModels.h"
#include "models/LevelChapterModels.h"
#include "models/LevelModels.h"
#include "models/NatureModels.h"
#include "models/RoleModels.h"
#include "models/TreasureModels.h"
#include "platform/FileUtils.h"
#include "scenes/Wiring.h"
#include "support/FramePump.h"
#include "support/GameServerTest.h"
#include "views/ScreenHooks.h"
#include "views/popups/PropsMiss.h"

namespace {

using qz::FairyModels;
using qz::GuardModels;
using qz::Json;
using qz::LevelChapterModels;
using qz::LevelModels;

// The client logged in to the test game server with the shipped tables, the guard stores and the
// pets and dungeon as the wiring sets them up.
struct PetsDungeonEndToEnd : testsupport::GameServerTest {
    PetsDungeonEndToEnd() : GameServerTest("qz_pets_dungeon_e2e_") {
        // The search paths belong to the whole process, so they are kept here and put back by the
        // destructor. The new list has to be in place before the tables load, since they are found
        // through it.
        previousPaths = platform::FileUtils::shared().getSearchPaths();
        platform::FileUtils::shared().setSearchPaths({"", "res/"});
        qz::GameConfig::shared().load();
        enterGameWithFirstRole();
        GuardModels::setup();
        qz::EquipModels::setup();
        qz::EmbattleModels::setup();
        qz::DestinyModels::setup();
        // The destiny store is filled here, ahead of the cards that the tests load themselves.
        qz::DestinyModels::load();
        qz::Wiring::installBagModels();
        // The wiring comes last, when the stores set up above already exist for it to connect.
        qz::Wiring::installPetsAndDungeon();
    }
    ~PetsDungeonEndToEnd() override {
        // Emptied first, so that nothing wired to the cards can run while the stores are being
        // destroyed.
        GuardModels::hooks() = {};
        qz::StoreRegistry::destroyAll();
        qz::StoreRegistry::clear();
        // The kinds are registered process-wide by name. Taking them out lets the next fixture
        // register its own from an empty start.
        for (const char* kind :
             {"mercenary", "equip", "treasure", "nature", "equip_fragment", "mercenary_fragment", "treasure_fragment"})
            qz::ModelRegistry::unregisterKind(kind);
        qz::PropsMiss::hooks() = {};
        qz::ScreenHooks::shared().outfitCount = nullptr;
        qz::SocketController::destroyInstance();
        qz::GameConfig::shared().reset();
        // Put back last, once the tables read through the fixture's own paths have been dropped.
        platform::FileUtils::shared().setSearchPaths(previousPaths);
    }
    // Looks the card up on every call, so a value taken before a rebuild and one taken after it
    // come from the records stored at those moments. The card must be loaded.
    static double sp(int card) { return GuardModels::find(card)->get("sp").get<double>(); }

    std::vector<std::string> previousPaths;
};

TEST_F(PetsDungeonEndToEnd, PetsLoadFightAndGrowAgainstTheServer) {
    // The loading screen's order: pets before the team and the cards.
    ASSERT_TRUE(raised(qz::EquipModels::store(), "refresh", [] { qz::EquipModels::load(); }));
    ASSERT_TRUE(raised(FairyModels::store(), "refresh", [] { FairyModels::load(); }));
    ASSERT_TRUE(raised(qz::EmbattleModels::store(), "refresh", [] { qz::EmbattleModels::load(); }));
    ASSERT_TRUE(raised(GuardModels::store(), "refresh", [] { GuardModels::load(); }));
    // The server holds pets 501 and 502. Pet 501 is the one fighting at first, which is why its sp
    // of 6 counts in the cards below.
    ASSERT_EQ(FairyModels::count(), 2u);
    const auto p = FairyModels::find(501);
    EXPECT_EQ(p->get("baseAnimal.id"), 3) << "the config id reaches the record";
    EXPECT_FALSE(p->lookup("crit"));
    EXPECT_EQ(p->get("atk"), 70);
    EXPECT_EQ(p->get("hp"), 560);
    EXPECT_EQ(p->getUpInfo(), (Json{{"sp", 6}}));
    // A pet's level is capped by the level of the current role.
    EXPECT_EQ(FairyModels::maxLevel(), qz::RoleModels::curRole()->get("level"));

    // Pet 502 (animal 1 at level 3: sp 1 + 1 x 2) goes into battle: the members lose 3 sp.
    const double before = sp(2);
    // The event awaited is the cards' "update", not one of the pets, because the team's values are
    // right only after the cards are rebuilt. Swapping sp 6 for sp 3 gives the difference of 3.
    ASSERT_TRUE(raised(GuardModels::store(), "update", [] { FairyModels::find(502)->goIntoBattle(); }));
    EXPECT_EQ(FairyModels::getCombatant()->id(), 502);
    // Only one pet fights at a time, so sending 502 in takes 501 out.
    EXPECT_EQ(FairyModels::find(501)->get("status"), 0);
    EXPECT_DOUBLE_EQ(sp(2), before - 3);

    // A level-up of the combatant rebuilds the cards with its new buffs.
    ASSERT_TRUE(raised(GuardModels::store(), "update", [] { FairyModels::find(502)->upLevel(false); }));
    EXPECT_EQ(FairyModels::find(502)->get("level"), 4);
    // At level 4 the pet gives sp 1 + 1 x 3 = 4. Against the 6 that pet 501 gave, the cards are
    // now 2 short of the first value instead of 3.
    EXPECT_DOUBLE_EQ(sp(2), before - 2);

    // A compound waits for the push.
    ASSERT_TRUE(raised(FairyModels::store(), "refresh", [] { FairyModels::find(502)->compound(); }));
    // The request names the animal, 1, and not the pet's own id, 502. The result is a third pet
    // beside the two loaded.
    EXPECT_EQ(last("ANIMAL.compoundAnimal").record, (Json{{"num", 1}, {"baseAnimalId", 1}}));
    EXPECT_EQ(FairyModels::count(), 3u);
}

TEST_F(PetsDungeonEndToEnd, DungeonLoadFightAndMopUpAgainstTheServer) {
    // The bag check before a fight reads the bags' sizes.
    ASSERT_TRUE(raised(qz::EquipModels::store(), "refresh", [] { qz::EquipModels::load(); }));
    ASSERT_TRUE(raised(qz::TreasureModels::store(), "refresh", [] { qz::TreasureModels::load(); }));
    ASSERT_TRUE(raised(GuardModels::store(), "refresh", [] { GuardModels::load(); }));
    ASSERT_TRUE(raised(LevelChapterModels::store(), "refresh", [] { LevelChapterModels::load(); }));
    EXPECT_EQ(LevelChapterModels::count(), 5u);
    EXPECT_EQ(LevelModels::count(), 8u) << "the levels of chapters 1, 2 and 51";
    EXPECT_EQ(LevelChapterModels::find(1)->field("opened_awards"), Json({1}));
    EXPECT_EQ(LevelChapterModels::getNextAttack()->id(), 2);
    // The elite chapter is chosen apart from the ordinary ones: 51 here, while the next ordinary
    // one to attack is 2.
    EXPECT_EQ(LevelChapterModels::getEliteChapterToShow()->id(), 51);
    EXPECT_FALSE(LevelChapterModels::find(3)->can_attack());

    const auto role = qz::RoleModels::curRole();
    // Stamina is set high enough for the fight and for the 18 that the mop-up check is given
    // later. It must be saved, as the models read the stored role.
    role->set("physical", 50);
    role->save();
    // The starting amount, with 0 for a role that has none. Later sums are measured from it, so
    // the test does not depend on what the server's role owns.
    const double reiki = qz::RoleModels::curRole()->get("reiki", 0).get<double>();
    Json result;
    // The handler is bound before the fight is reported, so the event cannot be missed. A null
    // result means that no reply has come yet.
    LevelModels::store()->bind("fight_result", [&](const qz::Args& args) { result = qz::arg<Json>(args, 2); });
    LevelModels::find(1012)->battleReport(1, 1);
    ASSERT_TRUE(until([&] { return !result.is_null(); }));
    EXPECT_EQ(last("INSTANCE.fightNpc").record, (Json{{"baseInstanceNpcId", 1012}, {"star", 1}, {"endType", 1}}));
    EXPECT_FALSE(result.contains("reiki")) << "the reply no longer carries the currencies the award adds";
    EXPECT_EQ(LevelModels::find(1012)->get("npcStatus1"), 1);
    EXPECT_EQ(LevelModels::find(1012)->get("fightCount"), 1);
    EXPECT_EQ(qz::RoleModels::curRole()->get("reiki").get<double>(), reiki + 10);
    // Winning 1012 opens the level after it.
    EXPECT_TRUE(LevelModels::find(1013)->can_attack());

    Json wiped;
    LevelModels::store()->bind("wipe_results", [&](const qz::Args& args) { wiped = qz::arg<Json>(args, 1); });
    const auto level = LevelModels::find(1001);
    // The check is given the total stamina, 6 for each of 3 runs, and the number of runs. The
    // mop-up itself is the callback, which runs once the check passes and holds its own copy of
    // the level's handle.
    bool checked = level->checkFight(6 * 3, 3, [level] { level->doWipe(1, 3); });
    EXPECT_TRUE(checked);
    ASSERT_TRUE(until([&] { return !wiped.is_null(); }));
    EXPECT_EQ(wiped.size(), 3u);
    EXPECT_EQ(LevelModels::find(1001)->get("fightCount"), 5);
    // The fight brought 10 and the three runs 15, so 25 in all since the starting amount.
    EXPECT_EQ(qz::RoleModels::curRole()->get("reiki").get<double>(), reiki + 25);
    EXPECT_EQ(LevelModels::getWipeLeftTime(), "00:10:00");
    LevelModels::clearWipe();
    // The cleared countdown disappears some time after the call, so its absence is polled for.
    ASSERT_TRUE(until([] { return !LevelModels::getWipeLeftTime(); }));
}

TEST_F(PetsDungeonEndToEnd, LoadingRoadItemsPetFightAndMopUp) {
    // The loading screen's order: items, the three fragment bags (a reply and a "refresh" each),
    // equipment, treasures, pets, the team, the cards, the dungeon.
    ASSERT_TRUE(raised(qz::NatureModels::store(), "refresh", [] { qz::NatureModels::load(); }));
    std::vector<std::size_t> pieces;
    // Bound before the load, because one call leads to three events. Each entry is the running
    // total of pieces: 1, 2, 5 means that the bags add 1, 1 and 3.
    qz::FragmentModels::store()->bind("refresh", [&] { pieces.push_back(qz::FragmentModels::count()); });
    qz::FragmentModels::load();
    ASSERT_TRUE(until([&] { return pieces.size() == 3; }));
    EXPECT_EQ(pieces, (std::vector<std::size_t>{1, 2, 5}));
    ASSERT_TRUE(raised(qz::EquipModels::store(), "refresh", [] { qz::EquipModels::load(); }));
    ASSERT_TRUE(raised(qz::TreasureModels::store(), "refresh", [] { qz::TreasureModels::load(); }));
    ASSERT_TRUE(raised(FairyModels::store(), "refresh", [] { FairyModels::load(); }));
    ASSERT_TRUE(raised(qz::EmbattleModels::store(), "refresh", [] { qz::EmbattleModels::load(); }));
    ASSERT_TRUE(raised(GuardModels::store(), "refresh", [] { GuardModels::load(); }));
    ASSERT_TRUE(raised(LevelChapterModels::store(), "refresh", [] { LevelChapterModels::load(); }));
    EXPECT_EQ(qz::NatureModels::count(), 6u);
    EXPECT_EQ(FairyModels::count(), 2u);
    EXPECT_EQ(LevelModels::count(), 8u);

    // Seven pills over the stacks of five and four: two requests and two "onUse".
    std::vector<Json> used;
    qz::NatureModels::store()->bind("onUse", [&](const qz::Args& args) { used.push_back(qz::arg<Json>(args, 0)); });
    qz::NatureModels::use(90001, 7);
    ASSERT_TRUE(until([&] { return used.size() == 2; }));
    // The stacks held 5 + 4 = 9 pills, and 9 - 7 leaves 2.
    EXPECT_EQ(qz::NatureModels::getOutfitCount(90001), 2);

    // Pet 502 goes into battle: one combatant, the members rebuilt without P's sp 6.
    const double before = sp(2);
    ASSERT_TRUE(raised(GuardModels::store(), "update", [] { FairyModels::find(502)->goIntoBattle(); }));
    EXPECT_EQ(FairyModels::findAllByAttribute("status", 1).size(), 1u);
    EXPECT_DOUBLE_EQ(sp(2), before - 3);

    // A won fight, then a mop-up of three through the fight check.
    const auto role = qz::RoleModels::curRole();
    role->set("physical", 50);
    role->save();
    const double reiki = role->get("reiki", 0).get<double>();
    // Both handlers write to one list, so it shows the order of the events as well as their
    // number.
    std::vector<std::string> events;
    LevelModels::store()->bind("fight_result", [&] { events.push_back("fight_result"); });
    LevelModels::store()->bind("wipe_results", [&] { events.push_back("wipe_results"); });
    LevelModels::find(1012)->battleReport(1, 1);
    // The mop-up starts only after the fight's result is in, which fixes the order that the list
    // is compared with.
    ASSERT_TRUE(until([&] { return events.size() == 1; }));
    const auto level = LevelModels::find(1001);
    EXPECT_TRUE(level->checkFight(6 * 3, 3, [level] { level->doWipe(1, 3); }));
    ASSERT_TRUE(until([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (std::vector<std::string>{"fight_result", "wipe_results"}));
    EXPECT_EQ(LevelModels::find(1012)->get("npcStatus1"), 1);
    EXPECT_EQ(LevelModels::find(1001)->get("fightCount"), 5);
    EXPECT_EQ(qz::RoleModels::curRole()->get("reiki").get<double>(), reiki + 10 + 15);
    EXPECT_EQ(LevelModels::getWipeLeftTime(), "00:10:00");
}

}  // namespace
