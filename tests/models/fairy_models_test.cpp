/*
 * Tests FairyModels, the pets, on small hand-written tables and a scripted session in place of a
 * server. The environment writes the tables once for the whole run; the fixture then builds the
 * app, a role and the neighbouring stores anew for each test. Tests feed pets in through refresh
 * or session replies and compare the derived stats with values worked out from the table rows.
 * Pets also affect the member cards, so some tests count how often a card is rebuilt. Because the
 * socket, hooks and stores are shared, the destructor undoes them all.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/GameConfig.h"
#include "data/ModelRegistry.h"
#include "lib/App.h"
#include "lib/AppHooks.h"
#include "lib/StoreRegistry.h"
#include "models/EmbattleModels.h"
#include "models/EquipModels.h"
#include "models/FairyModels.h"
#include "models/GuardModels.h"
#include "models/RoleModels.h"
#include "models/SkillModels.h"
#include "platform/FileUtils.h"
#include "platform/scene/Director.h"
#include "scenes/Wiring.h"
#include "support/ClientTest.h"
#include "support/PushSession.h"
#include "support/TableFolder.h"

namespace {

using qz::FairyModels;
using qz::GuardModels;
using qz::Json;

// An empty class is enough, because the base template supplies the store and the record functions.
// AppHooks hands its one record out as the current user.
class Account : public qz::Model<Account> {};
// A stand-in for the item bag of the items issue: stacks with `lapNum`.
class Natures : public qz::Model<Natures> {};

// Pet P (animal 3) grows on realms 0 to 2; the handbook rows are 1-8, 10 and the team pet 150.
struct Tables : ::testing::Environment {
    void SetUp() override {
        folder = std::make_unique<testsupport::TableFolder>("qz_fairy_models_");
        write("attr", R"({"1":{"id":1,"name":"atk"},"2":{"id":2,"name":"def"},"3":{"id":3,"name":"hp"},
            "4":{"id":4,"name":"mdef"},"5":{"id":5,"name":"sp"},"8":{"id":8,"name":"crit"}})");
        std::string animals = R"("3":{"id":3,"name":"灵猫","quality":3,"piece":"170101:10","skill":"400201:1#400101:10",
            "base_skill":400201,"buff_attr":"5:2","atk":50,"def":20,"hp":400,"mdef":20,"sp":10},
            "150":{"id":150,"name":"山魈","quality":3,"buff_attr":"1:10","atk":1})";
        std::string evolve =
            R"("1":{"id":1,"animal_id":3,"evolve_level":0,"basis_info":"1:5#3:40","basis_buff":"5:1#1:2:0.01",
                 "spent_coin":"1002:10000#170101:10"},
            "2":{"id":2,"animal_id":3,"evolve_level":1,"basis_info":"1:8#3:60","basis_buff":"5:2"},
            "3":{"id":3,"animal_id":3,"evolve_level":2,"basis_info":"1:9#3:70","basis_buff":"5:3"})";
        std::string natures = R"("170002":{"id":170002,"name":"兽粮","award":"1013:100"},
            "170003":{"id":170003,"name":"金坷拉","award":"1013:500"},"170004":{"id":170004,"name":"灵果","award":"1013:1000"},
            "170101":{"id":170101,"name":"灵猫碎片"})";
        // Generates the simple pets. 3 is missing because it is written by hand above, and 9
        // because the handbook test needs a gap in the ids.
        for (int id : {1, 2, 4, 5, 6, 7, 8, 10}) {
            const std::string n = std::to_string(id);
            const std::string piece = std::to_string(170200 + id);
            natures += ",\"" + piece + "\":{\"id\":" + piece + "}";
            // The piece id is put together as text here and has to match the number used for the
            // nature row: pet 2 gives 1702 + 02 = 170202, and pet 10 gives 170210.
            animals += ",\"" + n + "\":{\"id\":" + n + ",\"quality\":2,\"piece\":\"1702" + (id < 10 ? "0" : "") + n +
                       ":20\",\"buff_attr\":\"5:1\",\"atk\":30,\"def\":10,\"hp\":200,\"mdef\":10,\"sp\":5}";
            // Row ids start at 11 to stay clear of the three rows of pet 3. Each of these pets has
            // a row for realm 0 only, so a higher realm fails the lookup.
            evolve += ",\"" + std::to_string(10 + id) + "\":{\"id\":" + std::to_string(10 + id) +
                      ",\"animal_id\":" + n + ",\"evolve_level\":0,\"basis_info\":\"1:2\",\"basis_buff\":\"5:1\"}";
        }
        write("animal", "{" + animals + "}");
        write("animal_evolve", "{" + evolve + "}");
        std::string exp;
        // Total exp at which each level ends, not the amount for one level: level 5 runs from 1000
        // to 1500. The exp checks below depend on this reading.
        const int curve[] = {100, 300, 600, 1000, 1500, 2100, 2800};
        for (int lv = 1; lv <= 7; ++lv)
            exp += std::string(lv > 1 ? "," : "") + "\"" + std::to_string(lv) + "\":{\"id\":" + std::to_string(lv) +
                   ",\"quality\":3,\"lv\":" + std::to_string(lv) + ",\"exp\":" + std::to_string(curve[lv - 1]) + "}";
        write("animal_exp", "{" + exp + "}");
        write("nature", "{" + natures + "}");
        write("reward",
              R"({"1002":{"id":1002,"key":"coin","name":"银币"},"1013":{"id":1013,"key":"animalExp","name":"兽魂"}})");
        // The lock column on 400101 is there on purpose: it collides with the lock that
        // getSkillInfos adds, and a test checks which one survives.
        write("skill", R"({"400201":{"id":400201,"name":"龙胆","intro":"特殊技能"},
            "400101":{"id":400101,"name":"普攻","intro":"普通攻击","lock":"row"}})");
        write(
            "mercenary",
            R"({"180101":{"id":180101,"name":"赵云","grow":15,"quality":4,"atk":200,"def":80,"hp":1500,"mdef":60,"sp":50}})");
        write("mercenary_evolve", R"({"1":{"id":1,"mercenary_id":180101,"evolve_level":0,"basis_info":"1:10"}})");
        write("system", R"({"1":{"id":1,"paramKey":"EQUIPMENT_ID_ZONE","value":"200000:299999"},
            "2":{"id":2,"paramKey":"TREASURE_ID_ZONE","value":"300000:399999"},
            "3":{"id":3,"paramKey":"MERCENARY_ID_ZONE","value":"180000:189999"},
            "4":{"id":4,"paramKey":"ITEM_ID_ZONE","value":"110000:179999"},
            "5":{"id":5,"paramKey":"TREASURECHIP_ID_ZONE","value":"1430000:1459999"},
            "6":{"id":6,"paramKey":"MERCENARYCHIP_ID_ZONE","value":"15180000:15189999"},
            "7":{"id":7,"paramKey":"EQUIPCHIP_ID_ZONE","value":"1400000:1429999"},
            "8":{"id":8,"paramKey":"SYS_ROLE_ENERGY_MAX","value":30},"9":{"id":9,"paramKey":"SYS_ROLE_PHYSICAL_MAX","value":20},
            "10":{"id":10,"paramKey":"SYS_ROLE_ENERGY_RECOVER","value":3},
            "11":{"id":11,"paramKey":"SYS_ROLE_PHISICAL_RECOVER","value":4},
            "12":{"id":12,"paramKey":"FIGHT_ATTACK_RATE","value":1},"13":{"id":13,"paramKey":"FIGHT_HP_RATE","value":0.2},
            "14":{"id":14,"paramKey":"FIGHT_DEFENSE_RATE","value":0.8},"15":{"id":15,"paramKey":"FIGHT_MGICDEFENSE_RATE","value":0.8},
            "16":{"id":16,"paramKey":"FIGHT_SPEED_RATE","value":1.5}})");
        write("all_keys",
              R"({"1":{"id":1,"animal":"id,name,quality,piece,skill,base_skill,buff_attr,atk,def,hp,mdef,sp",
            "mercenary":"id,name,grow,quality,atk,def,hp,mdef,sp","equip":"id,name,type,quality","level_chapter":"id,name,type","level":"id,instance,sequence",
            "skill":"id,name,intro"}})");
        // These tables hold no rows the tests use, but they exist as empty objects so that loading
        // finds them.
        for (const char* empty : {"equip", "treasure", "points", "mercenary_exp", "destiny", "mercenary_talent",
                                  "mercenary_relation", "suit", "strong"})
            write(empty, "{}");
    }
    void TearDown() override { folder.reset(); }
    void write(const std::string& name, const std::string& text) const { folder->write(name, text); }
    std::unique_ptr<testsupport::TableFolder> folder;
};
// The initializer runs before main, early enough for gtest to call SetUp ahead of the first test.
// gtest takes ownership of the object, so nothing here deletes it.
const auto* const tables = ::testing::AddGlobalTestEnvironment(new Tables);

struct FairyTest : testsupport::ClientTest {
    FairyTest() {
        platform::Director::shared().reset();
        platform::Director::shared().attachTo(clock);
        Account::setup("UserModels", {"id"});
        account = Account::create({{"id", "me"}});
        // Captures this, so the hook must not outlive the fixture; the destructor clears it.
        qz::AppHooks::shared().user = [this] { return qz::RecordPtr(account); };
        qz::App::load();
        clock.advance(1.0 / 60);
        qz::GameConfig::shared().load();
        // The app keeps a plain pointer to a member of this fixture, which is why the destructor
        // sets it back to null before unloading the app.
        qz::app().socket = &session;
        qz::RoleModels::setup();
        qz::RoleModels::create({{"id", 7}, {"level", 20}, {"coin", 25000}});
        qz::RoleModels::first()->enterGame();
        // Entering the game sends a request, and the session answers only when told to, so the
        // login is completed by hand.
        session.answer({{"level", 20}});
        GuardModels::setup();
        qz::EquipModels::setup();
        qz::EmbattleModels::setup();
        qz::SkillModels::setup();
        Natures::setup("NatureModels", {"id", "baseOutfit.id", "lapNum"});
        qz::ModelHooks nature;
        // Only the store hook is filled, which is what counting the item stacks needs.
        nature.store = [] { return Natures::store(); };
        qz::ModelRegistry::registerKind("nature", nature);
        qz::Wiring::installPetsAndDungeon();
        // The cap is shared state returned by reference. Tests assign to it directly to move the
        // limit without a reply from the server.
        FairyModels::maxLevel() = 20;
    }
    ~FairyTest() override {
        GuardModels::hooks() = {};
        qz::ModelRegistry::unregisterKind("nature");
        qz::ModelRegistry::unregisterKind("mercenary");
        qz::ModelRegistry::unregisterKind("equip");
        qz::StoreRegistry::destroyAll();
        qz::StoreRegistry::clear();
        // The current app may be null, so it is tested before the socket is detached.
        if (const auto current = qz::App::current()) current->socket = nullptr;
        qz::App::unload();
        qz::AppHooks::clear();
        qz::GameConfig::shared().reset();
        platform::Director::shared().reset();
    }
    // Pet P as the server sends it, and a member card in slot 1.
    FairyModels::Ptr petP(int status = 1) {
        // refresh merges by id and does not empty the store, so a test can add a second pet after
        // this one. The crit value is there to be dropped: pets take their stats from the tables.
        FairyModels::refresh(Json::array({{{"id", 31},
                                           {"baseAnimal.id", 3},
                                           {"level", 5},
                                           {"exp", 1200},
                                           {"realm", 0},
                                           {"status", status},
                                           {"crit", 9}}}));
        return FairyModels::find(31);
    }
    void member() {
        GuardModels::create({{"id", 11}, {"baseMercenary.id", 180101}, {"level", 1}, {"status", 1}, {"indexItem", 1}});
    }
    // Reduces each entry to name, type and value, so the comparisons ignore display fields.
    static Json buffs(const Json& entries) {
        Json out = Json::array();
        for (const Json& e : entries) out.push_back({e["name"], e["type"], e["value"]});
        return out;
    }

    testsupport::PushSession session;
    Account::Ptr account;
};

TEST_F(FairyTest, StatsBuffsAndPrices) {
    const auto p = petP();
    // A stat is the table value plus the realm's growth for each level above the first. At level 5
    // that is four steps: atk 50 + 4 * 5 = 70 and hp 400 + 4 * 40 = 560. def has no growth in this
    // realm and stays at 20.
    EXPECT_EQ(p->get("atk"), 70);
    EXPECT_EQ(p->get("hp"), 560);
    EXPECT_EQ(p->get("def"), 20);
    EXPECT_FALSE(p->lookup("crit")) << "the server's crit is dropped";
    // Buffs grow by the same four steps: sp 2 + 4 * 1 = 6. The pet row has no multiplying atk
    // buff, so that growth becomes an entry of its own with 4 * 0.01.
    EXPECT_EQ(buffs(p->field("buffAttrs")), (Json{{"sp", 1, 6}, {"atk", 2, 0.04}}))
        << "the growth of another kind is appended";
    EXPECT_EQ(p->getUpInfo(), (Json{{"sp", 6}}));
    EXPECT_EQ(p->get("maxRealm"), 2);
    EXPECT_EQ(p->field("evoInfo")["evolve_level"], 0);

    // At level 1 there are no growth steps, so the appended atk entry is absent and not listed
    // with 0.
    const auto fresh = FairyModels::make({{"baseAnimal.id", 3}, {"id", 32}, {"level", 1}, {"realm", 0}, {"exp", 0}});
    EXPECT_EQ(fresh->get("atk"), 50) << "level 1 keeps the row";
    EXPECT_EQ(buffs(fresh->field("buffAttrs")), (Json{{"sp", 1, 2}}));

    // Level 5 spans 1500 - 1000 = 500 exp, of which 1200 - 1000 = 200 are earned. The third value
    // is the level cap.
    EXPECT_EQ(p->getLevelUpConsumption(), std::make_tuple(500.0, 200.0, 20.0));
    struct Case {
        double gained;
        double levels;
        Json stats;
        Json buffs;
    };
    // The pet has 1200 exp and level 5 ends at 1500. Gaining 300 lands exactly on the limit and
    // does not pass it; 301 does. Gaining 1600 makes 2800, which passes 1500 and 2100 but only
    // equals the end of level 7, so two levels are won. Each adds one step of growth to stats and
    // buffs.
    const Case cases[] = {
        {300, 0, {{"atk", 0}, {"hp", 0}}, {{"sp", 1, 0}, {"atk", 2, 0}}},  // equal to the level's exp: not passed
        {301, 1, {{"atk", 5}, {"hp", 40}}, {{"sp", 1, 1}, {"atk", 2, 0.01}}},
        {1600, 2, {{"atk", 10}, {"hp", 80}}, {{"sp", 1, 2}, {"atk", 2, 0.02}}},
    };
    for (const auto& c : cases) {
        const auto [stats, gains, k] = p->getLevelUpEarnings(c.gained);
        EXPECT_EQ(k, c.levels) << c.gained;
        EXPECT_EQ(stats, c.stats) << c.gained;
        EXPECT_EQ(buffs(gains), c.buffs) << c.gained;
    }
    // A preview at the current level with the growth of realm 1: atk 50 + 4 * 8 = 82, hp 400 + 4 *
    // 60 = 640 and sp 2 + 4 * 2 = 10. That realm's row has no atk buff, so the multiplying entry
    // disappears.
    const auto [stats, realmBuffs, top] = p->getNextRealmUpInfo();
    EXPECT_EQ(stats, (Json{{"atk", 82}, {"hp", 640}}));
    EXPECT_EQ(buffs(realmBuffs), (Json{{"sp", 1, 10}}));
    EXPECT_EQ(top, 2);

    const auto [cost, need] = p->getEvolveConsumption();
    EXPECT_EQ(cost[0]["ownCount"], 25000) << "the role's coin";
    EXPECT_EQ(cost[1]["ownCount"], 0);
    // Pieces are split over two stacks, and the owned count has to be their sum, 4 + 3.
    Natures::create({{"id", 1}, {"baseOutfit.id", 170101}, {"lapNum", 4}});
    Natures::create({{"id", 2}, {"baseOutfit.id", 170101}, {"lapNum", 3}});
    EXPECT_EQ(p->getEvolveConsumption().first[1]["ownCount"], 7) << "every stack counts";
    EXPECT_EQ(need, 10);
    EXPECT_EQ(p->getPieceInfo()["ownCount"], 7);
    EXPECT_EQ(p->getPieceInfo()["count"], 10);

    // The number after each skill id is the level that unlocks it. At level 5 the first skill is
    // open and the one for level 10 is locked. The unlock level stays text.
    EXPECT_EQ(p->getSkills(), (Json{{{"id", 400201}, {"lock", false}, {"unlockLv", "1"}},
                                    {{"id", 400101}, {"lock", true}, {"unlockLv", "10"}}}));
    const auto infos = p->getSkillInfos();
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0]->field("name"), "龙胆");
    EXPECT_EQ(infos[0]->field("lock"), false);
    EXPECT_EQ(infos[0]->field("isBase"), true);
    EXPECT_EQ(infos[1]->field("isBase"), false);
    EXPECT_EQ(infos[1]->field("lock"), "row") << "a field the skill row has stays";

    FairyModels::maxLevel() = 5;
    // At the cap there is no next level to measure against, so both numbers are the current exp
    // and a progress bar would show full.
    EXPECT_EQ(p->getLevelUpConsumption(), std::make_tuple(1200.0, 1200.0, 5.0)) << "at the cap";
    FairyModels::maxLevel() = 6;
    // 1200 + 5000 exp would reach far beyond level 6, but only the one level below the cap is
    // counted.
    EXPECT_EQ(std::get<2>(p->getLevelUpEarnings(5000)), 1) << "the cap stops the climb";

    p->setRealm(2);
    // The stats are kept on the record, so after changing the realm by hand they have to be
    // recomputed before they are read.
    p->makeLevelsUp();
    EXPECT_EQ(p->get("atk"), 50 + 9 * 4);
    // In the top realm the preview is empty and not an error, and the third value stays the
    // highest realm.
    const auto [none, noBuffs, same] = p->getNextRealmUpInfo();
    EXPECT_EQ(none, Json::object());
    EXPECT_EQ(noBuffs, Json::array());
    EXPECT_EQ(same, 2);
}

TEST_F(FairyTest, HandbookCompoundListAndItems) {
    petP();
    Natures::create({{"id", 1}, {"baseOutfit.id", 170101}, {"lapNum", 10}});  // P's pieces, but P is owned
    // Pet 2 needs 20 pieces and neither stack is enough alone; 15 + 5 just reaches the number.
    Natures::create({{"id", 2}, {"baseOutfit.id", 170202}, {"lapNum", 15}});
    Natures::create({{"id", 3}, {"baseOutfit.id", 170202}, {"lapNum", 5}});
    Natures::create({{"id", 4}, {"baseOutfit.id", 170003}, {"lapNum", 2}});
    Natures::create({{"id", 5}, {"baseOutfit.id", 170003}, {"lapNum", 1}});

    const auto book = FairyModels::getHandbook();
    std::vector<int> ids;
    for (const auto& pet : book) ids.push_back(pet->get("baseAnimal.id").get<int>());
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 10})) << "the gap at 9 hides nothing";
    // The owned pet appears as its real record with id 31. The others are placeholders built from
    // the table, with id 0 and got set to false.
    EXPECT_EQ(book[2]->field("got"), true);
    EXPECT_EQ(book[2]->id(), 31);
    EXPECT_EQ(book[0]->field("got"), false);
    EXPECT_EQ(book[0]->id(), 0);
    EXPECT_EQ(FairyModels::count(), 1u) << "handbook entries are not stored";

    EXPECT_EQ(FairyModels::getCompoundList(), (std::vector<std::size_t>{2})) << "pet 2 from two stacks, not owned P";
    // Goes from a piece id back to the pet row and the number of pieces it takes. A food item such
    // as 170002 belongs to no pet and gives an empty result.
    const auto binding = FairyModels::getPieceBindingFairy(170202);
    ASSERT_TRUE(binding);
    EXPECT_EQ(binding->first["id"], 2);
    EXPECT_EQ(binding->second, 20);
    EXPECT_FALSE(FairyModels::getPieceBindingFairy(170002));

    // All three foods are listed even when none is owned, so a count of 0 is normal. The two
    // stacks of 170003 add up to 3, and the exp per item comes from the award text 1013:500.
    const Json items = FairyModels::getNaturesForDevouring();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]["id"], 170002);
    EXPECT_EQ(items[0]["count"], 0);
    EXPECT_EQ(items[1]["count"], 3);
    EXPECT_EQ(items[1]["animalExp"], 500);
    EXPECT_EQ(items[2]["costCoin"], 1000);
}

TEST_F(FairyTest, RequestsRebuildTheTeamOnlyThroughTheCombatant) {
    member();
    // P starts out of battle so that its changes can be told apart from those of the fighting pet
    // 41.
    const auto p = petP(0);
    FairyModels::refresh(
        Json::array({{{"id", 41}, {"baseAnimal.id", 1}, {"level", 1}, {"exp", 0}, {"realm", 0}, {"status", 1}}}));
    GuardModels::find(11)->reCalc();
    EXPECT_EQ(GuardModels::find(11)->get("sp"), 51) << "pet 41 fights: sp +1";

    int rebuilt = 0;
    // Bound after the first recalculation, so the counter starts with the pet requests.
    GuardModels::store()->bind("update", [&] { ++rebuilt; });
    p->upLevel(false);
    // The flag chooses the kind of levelling and is sent as type: 1 for false, 2 for true.
    EXPECT_EQ(session.sent.back().args, (Json{{"id", 31}, {"type", 1}}));
    session.answer({{"level", 6}, {"exp", 1600}});
    // The reply is applied to the stored record and the stats follow: five steps above level 1
    // give atk 50 + 5 * 5 = 75.
    EXPECT_EQ(FairyModels::find(31)->get("atk"), 75);
    EXPECT_EQ(rebuilt, 0) << "levelling a pet that does not fight rebuilds no card";

    FairyModels::find(31)->goIntoBattle();
    // The empty reply carries no pet data, so the client itself moves the status over from pet 41
    // to P. Two fighting pets would both add their buffs to the card.
    session.answer(Json::object());
    EXPECT_EQ(FairyModels::findAllByAttribute("status", 1).size(), 1u);
    EXPECT_EQ(FairyModels::getCombatant()->id(), 31);
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(GuardModels::find(11)->get("sp"), 50 + 7) << "P at level 6: sp 2 + 5";

    FairyModels::find(31)->upRealm();
    session.answer({{"realm", 1}});
    EXPECT_EQ(FairyModels::find(31)->get("atk"), 50 + 8 * 5);
    // Realm 1 gives sp 2 + 5 * 2 = 12. The card must follow at once, since P is now the fighter.
    EXPECT_EQ(GuardModels::find(11)->get("sp"), 50 + 12);

    FairyModels::find(31)->upLevel(true);
    EXPECT_EQ(session.sent.back().args["type"], 2);
    session.answer(Json::object(), 3);
    EXPECT_EQ(FairyModels::find(31)->get("level"), 6) << "an error reply changes nothing";

    FairyModels::find(41)->compound();
    EXPECT_EQ(session.sent.back().service, "ANIMAL.compoundAnimal");
    // The request names the pet by its table id 1, not by the record id 41.
    EXPECT_EQ(session.sent.back().args, (Json{{"num", 1}, {"baseAnimalId", 1}}));
}

TEST_F(FairyTest, LoadPushLevelUpAndBadReplies) {
    int refreshed = 0, errors = 0;
    FairyModels::store()->bind("refresh", [&] { ++refreshed; });
    FairyModels::store()->bind("load_error", [&] { ++errors; });
    FairyModels::load();
    FairyModels::load();
    EXPECT_EQ(FairyModels::maxLevel(), 20);
    // A second listener would handle each push twice, so repeated loads must keep the first
    // binding.
    EXPECT_EQ(session.listeners("ANIMAL.callFromServer100"), 1u) << "bound once however often load runs";
    session.answer(Json::object(), 5);
    EXPECT_EQ(errors, 1);
    // Pet 77 has no table row. It is reported on the console and left out, and the valid pet
    // beside it is still loaded.
    session.answer({{"animalList",
                     {{{"id", 31}, {"baseAnimal.id", 3}, {"level", 5}, {"exp", 1200}, {"realm", 0}, {"status", 1}},
                      {{"id", 32}, {"baseAnimal.id", 77}, {"level", 1}, {"exp", 0}, {"realm", 0}, {"status", 0}}}}});
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(FairyModels::count(), 1u);
    EXPECT_TRUE(console.contains("animal row not found: 77"));

    session.push(
        "ANIMAL.callFromServer100",
        {{"animalList", {{{"id", 33}, {"baseAnimal.id", 1}, {"level", 1}, {"exp", 0}, {"realm", 0}, {"status", 0}}}}});
    // A push adds its pets to the ones already stored and does not replace the list.
    EXPECT_EQ(FairyModels::count(), 2u);
    // Record 33 is pet 1 and record 31 is pet 3, so the pushed one comes first although its record
    // id is higher.
    EXPECT_EQ(FairyModels::first()->id(), 33) << "by config id";

    qz::app().emit("role_level_up", 25);
    EXPECT_EQ(FairyModels::maxLevel(), 25);

    // Replies that must be refused as a whole, with the service and the field named in the error.
    // In the last case the fields are valid, but pet 1 has no evolve row for realm 4.
    const struct {
        Json reply;
        std::string error;
    } bad[] = {
        {{{"animalList", "x"}}, "ANIMAL.openAnimalUI: animalList of the reply is no list"},
        {{{"animalList",
           {{{"id", 34}, {"baseAnimal.id", 1}, {"level", "high"}, {"exp", 0}, {"realm", 0}, {"status", 0}}}}},
         "ANIMAL.openAnimalUI: animalList.level is missing or no number"},
        {{{"animalList", {{{"id", 34}, {"baseAnimal.id", 1}, {"level", 1}, {"realm", 0}, {"status", 0}}}}},
         "ANIMAL.openAnimalUI: animalList.exp is missing or no number"},
        {{{"animalList", {{{"id", 34}, {"baseAnimal.id", 1}, {"level", 1}, {"exp", 0}, {"realm", 4}, {"status", 0}}}}},
         "table row not found in animal_evolve:4, 1"},
    };
    // The reply is handled inside session.answer, so the error surfaces from that call. The count
    // afterwards shows that nothing of the bad reply was stored.
    for (const auto& c : bad) {
        FairyModels::load();
        try {
            session.answer(c.reply);
            ADD_FAILURE() << "no error for " << c.reply.dump();
        } catch (const qz::Error& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
        EXPECT_EQ(FairyModels::count(), 2u) << c.error;
    }
    try {
        // With no realm given the lookup uses 0, and pet 150 has no evolve rows at all.
        FairyModels::make({{"baseAnimal.id", 150}, {"id", 9}});
        ADD_FAILURE() << "no evolve rows";
    } catch (const qz::Error& e) {
        EXPECT_EQ(std::string(e.what()), "table row not found in animal_evolve: 0, 150");
    }

    // Emptying the store also resets the cap and drops both the push listener and the level-up
    // binding, so the event below has nothing left to change.
    FairyModels::destroyAll();
    EXPECT_EQ(FairyModels::maxLevel(), 0);
    EXPECT_EQ(session.listeners("ANIMAL.callFromServer100"), 0u);
    qz::app().emit("role_level_up", 30);
    EXPECT_EQ(FairyModels::maxLevel(), 0) << "unbound by the reset";
}

}  // namespace
