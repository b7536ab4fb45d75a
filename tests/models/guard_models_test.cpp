/*
 * Checks the card, equipment, team and destiny models against a small set of hand-written tables,
 * with expected figures worked out by hand. One global environment writes the tables before the
 * first test, and a fixture then builds a fresh client, stores and role of level 20 for each test.
 * A test calls a model method, which puts a request on the recording session, and session.answer
 * then runs the reply handler on the spot, so the checks can follow at once and an error in the
 * handler comes out of answer itself. Equipment, team places, relations, destiny, treasures and
 * pets feed one stat pipeline, which is why a change in one store is often checked through the
 * card in another.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/GameConfig.h"
#include "data/ModelRegistry.h"
#include "lib/App.h"
#include "lib/AppHooks.h"
#include "lib/StoreRegistry.h"
#include "models/DestinyModels.h"
#include "models/EmbattleModels.h"
#include "models/EquipModels.h"
#include "models/FairyModels.h"
#include "models/GuardModels.h"
#include "models/ModelReply.h"
#include "models/RoleModels.h"
#include "models/SkillEffectModels.h"
#include "models/TreasureModels.h"
#include "platform/FileUtils.h"
#include "platform/NativeAlert.h"
#include "platform/SilentAudioEngine.h"
#include "platform/UserDefault.h"
#include "platform/scene/Director.h"
#include "scenes/Wiring.h"
#include "support/ClientTest.h"
#include "support/RecordingSession.h"
#include "support/TableFolder.h"
#include "views/ScreenHooks.h"
#include "views/popups/PropsMiss.h"

namespace {

namespace fs = std::filesystem;
using qz::EmbattleModels;
using qz::EquipModels;
using qz::GuardModels;
using qz::Json;

// The body stays empty because the store name and the field list are given to setup() in the
// fixture; the class argument gives each of these models a base, and so a store, of its own.
class Account : public qz::Model<Account> {};
// Stand-ins for the treasure and item bags of the next issue.
class Treasures : public qz::Model<Treasures> {};
class Natures : public qz::Model<Natures> {};

// Card A (180101), its team mate (180102), the leader rows of one name at two aptitudes, four
// pieces of suit 1 for slot 1 and four of suit 2.
struct Tables : ::testing::Environment {
    // Runs before the first test of the process. The tables are read once per process, so a test
    // can't swap in rows of its own; a new case needs its rows added here, without shifting the
    // sums that existing tests rely on.
    void SetUp() override {
        folder = std::make_unique<testsupport::TableFolder>("qz_guard_models_");
        // The other tables name stats by these ids. "1:10#3:100" means atk 10 and hp 100, with #
        // between entries. A middle 2 marks a share instead of an amount: "3:2:0.1" raises hp by
        // 10 %.
        write("attr",
              R"({"1":{"id":1,"name":"atk","display_name":"攻击"},"2":{"id":2,"name":"def","display_name":"防御"},
            "3":{"id":3,"name":"hp","display_name":"生命"},"4":{"id":4,"name":"mdef","display_name":"法防"},
            "5":{"id":5,"name":"sp","display_name":"速度"},"6":{"id":6,"name":"hurt","display_name":"伤害加成"},
            "7":{"id":7,"name":"avoid","display_name":"伤害减免"},"8":{"id":8,"name":"crit","display_name":"暴击"}})");
        // Card A's row carries hurt 9, yet an idle A must show hurt 0: that column isn't a source
        // of the stat. The two leader rows share a name and differ in grow, 10 and 12, which is
        // how destiny picks between them.
        write("mercenary", R"({
            "180001":{"id":180001,"name":"主角","grow":10,"quality":3,"atk":100,"def":50,"hp":1000,"mdef":40,"sp":30},
            "180002":{"id":180002,"name":"主角","grow":12,"quality":4,"atk":110,"def":55,"hp":1100,"mdef":44,"sp":32},
            "180101":{"id":180101,"name":"赵云","grow":15,"quality":4,"is_tunshi":1,"atk":200,"def":80,"hp":1500,"mdef":60,
                      "sp":50,"hurt":9,"talent":"1#2#3#4","basis_fetters":"1#2","lead_skill":"401:1#402:3"},
            "180102":{"id":180102,"name":"小乔","grow":15,"quality":3,"is_tunshi":1,"atk":100,"def":40,"hp":800,"mdef":30,"sp":40},
            "180103":{"id":180103,"name":"张飞","grow":20,"quality":5,"is_tunshi":1,"atk":100,"def":40,"hp":800,"mdef":30,"sp":40}})");
        // basis_info is the gain per level above 1 at that realm (evolve_level). Card A at realm 0
        // and level 10 has atk 200 + 9 x 10 = 290. spent_coin holds the price of the next realm
        // and level the level it asks for.
        write("mercenary_evolve", R"({
            "1":{"id":1,"mercenary_id":180101,"evolve_level":0,"c_skill":401,"h_skill":402,"level":20,
                 "spent_coin":"1002:5000#110005:3#180101:2","basis_info":"1:10#2:4#3:100#4:3#5:1"},
            "2":{"id":2,"mercenary_id":180101,"evolve_level":1,"c_skill":401,"h_skill":402,"level":30,
                 "spent_coin":"1002:8000#1014:180101","basis_info":"1:20#2:8#3:200#4:6#5:2"},
            "3":{"id":3,"mercenary_id":180102,"evolve_level":0,"c_skill":401,"basis_info":"1:1"},
            "4":{"id":4,"mercenary_id":180001,"evolve_level":0,"c_skill":401,"basis_info":"1:5#2:2#3:50#4:2#5:1"},
            "5":{"id":5,"mercenary_id":180002,"evolve_level":0,"c_skill":401,"basis_info":"1:6#2:3#3:60#4:2#5:1"}})");
        // The quality column here is matched with a card's grow, not its quality: cards of grow 15
        // use these rows. exp is the running total needed to leave a level, so level 2 spans 100
        // to 250.
        write("mercenary_exp", R"({"1":{"id":1,"quality":15,"level":1,"exp":100,"devour_exp":10},
            "2":{"id":2,"quality":15,"level":2,"exp":250,"devour_exp":20},"3":{"id":3,"quality":15,"level":3,"exp":450,"devour_exp":30},
            "4":{"id":4,"quality":15,"level":4,"exp":700,"devour_exp":40},"5":{"id":5,"quality":15,"level":5,"exp":1000,"devour_exp":50},
            "6":{"id":6,"quality":15,"level":6,"exp":1400,"devour_exp":60}})");
        // talent_needs is the realm from which a talent counts. Talent 2, with its 500 hp, is
        // therefore missing at realm 0 and appears in the realm 1 preview. Talent 3 raises mdef by
        // 20 %, and talent 4 has no stats, only a skill effect.
        write("mercenary_talent", R"({"1":{"id":1,"talent_needs":0,"talent_type":1,"attr":"1:50"},
            "2":{"id":2,"talent_needs":1,"talent_type":1,"attr":"3:500"},
            "3":{"id":3,"talent_needs":0,"talent_type":2,"attr":"4:2:0.2","c_skill_effect":"301:302"},
            "4":{"id":4,"talent_needs":0,"talent_type":2,"attr":"","h_skill_effect":"304"}})");
        // A need starting with 2 names a worn item and one starting with 1 names a card in the
        // team. Wearing the sword 200001 gives atk 10 %, and having 180102 in the team gives hp 10
        // %.
        write("mercenary_relation", R"({"1":{"id":1,"needs":"2:200001","basis_info":"1:2:0.1"},
            "2":{"id":2,"needs":"1:180102","basis_info":"3:2:0.1"}})");
        // strong_attr is the gain per enhance level: the sword at level 5 gives 120 + 5 x 12 = 180
        // atk. The helmet and the jade have no suit, so a slot with the four plain pieces holds
        // two pieces of suit 1.
        write("equip", R"({
            "200001":{"id":200001,"name":"青铜剑","type":5,"quality":2,"grow":10,"atk":120,"strong_attr":"1:12","suit":1,"sale_price":100},
            "210001":{"id":210001,"name":"布甲","type":2,"quality":3,"grow":10,"def":80,"strong_attr":"2:8","suit":1,"sale_price":100},
            "220001":{"id":220001,"name":"铁盔","type":3,"quality":2,"grow":10,"hp":300,"strong_attr":"3:30"},
            "230001":{"id":230001,"name":"玉佩","type":4,"quality":2,"grow":10,"mdef":60,"strong_attr":"4:6"},
            "200002":{"id":200002,"name":"金剑","type":5,"quality":5,"grow":20,"atk":10,"suit":2},
            "210002":{"id":210002,"name":"金甲","type":2,"quality":5,"grow":20,"def":10,"suit":2},
            "220002":{"id":220002,"name":"金盔","type":3,"quality":5,"grow":20,"hp":10,"suit":2},
            "230002":{"id":230002,"name":"金佩","type":4,"quality":1,"grow":20,"mdef":10,"suit":2}})");
        // Each step counts from its own number of worn pieces. Two pieces of suit 1 give the 200
        // hp of two_info and nothing from the other two steps.
        write("suit", R"({"1":{"id":1,"two_info":"3:200","three_info":"1:30","four_info":"2:40"},
            "2":{"id":2,"two_info":"3:1","three_info":"1:1","four_info":"2:1"}})");
        write(
            "strong",
            R"({"1":{"id":1,"lv":0,"clothes":"2:100#3:150#4:200","hat":"2:100#3:150","necklace":"2:100","weapon":"2:120"}})");
        // These are the divisors of the strength figures, by role level. Level 21 has a zero on
        // purpose and level 22 has no row, so that both data faults can be provoked. The fixture's
        // role is at level 20, the row with usable numbers.
        write("criterion_fight",
              R"({"1":{"id":1,"level":20,"criterion_fight_mercenary":2000,"criterion_fight_equip":500,
            "criterion_fight_destiny":100,"criterion_fight_treasure":0.5},
            "2":{"id":2,"level":21,"criterion_fight_mercenary":0,"criterion_fight_equip":500,"criterion_fight_destiny":100,
            "criterion_fight_treasure":0.5}})");
        // The rows add up: destiny 2 gives row 1 plus row 2, that is atk 10, hp 100, def 8 and
        // mdef 8. star is the price of reaching the row, and grow names the leader's mercenary
        // row. No leader row has the grow 14 of row 3.
        write("destiny", R"({"1":{"id":1,"attr":"1:10#3:100","star":5,"grow":10,"quality":3},
            "2":{"id":2,"attr":"2:8#4:8","star":10,"grow":12,"quality":4},
            "3":{"id":3,"attr":"1:10","star":20,"grow":14,"quality":5}})");
        write("position_config",
              R"({"1":{"id":1,"type":1,"position_size":1,"needs":1},"2":{"id":2,"type":1,"position_size":2,"needs":5},
            "3":{"id":3,"type":1,"position_size":3,"needs":10},"4":{"id":4,"type":1,"position_size":4,"needs":20},
            "5":{"id":5,"type":1,"position_size":5,"needs":30},"6":{"id":6,"type":1,"position_size":6,"needs":40}})");
        write("zhucheng", R"({"1":{"id":1,"system":"ShowDestiny","locked":15}})");
        write(
            "skill",
            R"({"401":{"id":401,"name":"突刺","intro":"刺","icon":"s401"},"402":{"id":402,"name":"龙胆","intro":"龙","icon":"s402"}})");
        write("skill_effect", R"({"301":{"id":301,"baseAttrId":1},"302":{"id":302},"304":{"id":304}})");
        write("reward", R"({"1002":{"id":1002,"key":"coin","name":"银币"}})");
        write("nature", R"({"110005":{"id":110005,"name":"进阶丹"}})");
        // T1 (a talisman), and pet P with its realm rows: the real sources of the pipeline's row.
        write("treasure", R"({"300001":{"id":300001,"name":"太平要术","quality":4,"base_outfit_type":6,"attr":"1:20",
            "strong_attr":"1:4#3:2:0.01","lock1":"2:1:30:10","refine_attr":"8:5"}})");
        write(
            "animal",
            R"({"3":{"id":3,"name":"灵猫","quality":3,"buff_attr":"5:2","atk":50,"def":20,"hp":400,"mdef":20,"sp":10}})");
        write("animal_evolve",
              R"({"1":{"id":1,"animal_id":3,"evolve_level":0,"basis_info":"1:5#3:40","basis_buff":"5:1#1:2:0.01"},
            "2":{"id":2,"animal_id":3,"evolve_level":1,"basis_info":"1:8#3:60","basis_buff":"5:2"}})");
        write("points", "{}");
        // The rates weigh each stat in the fight power: atk 1, hp 0.2, def and mdef 0.8, speed
        // 1.5. The mdef rate is held as text while the others are numbers, so the power figures
        // also prove that numeric text is read as a number.
        write("system", R"({"1":{"id":1,"paramKey":"EQUIPMENT_ID_ZONE","value":"200000:299999"},
            "2":{"id":2,"paramKey":"TREASURE_ID_ZONE","value":"300000:399999"},
            "3":{"id":3,"paramKey":"MERCENARY_ID_ZONE","value":"180000:189999"},
            "4":{"id":4,"paramKey":"ITEM_ID_ZONE","value":"110000:179999"},
            "14":{"id":14,"paramKey":"TREASURECHIP_ID_ZONE","value":"1430000:1459999"},
            "15":{"id":15,"paramKey":"MERCENARYCHIP_ID_ZONE","value":"15180000:15189999"},
            "16":{"id":16,"paramKey":"EQUIPCHIP_ID_ZONE","value":"1400000:1429999"},
            "5":{"id":5,"paramKey":"FIGHT_ATTACK_RATE","value":1},"6":{"id":6,"paramKey":"FIGHT_HP_RATE","value":0.2},
            "7":{"id":7,"paramKey":"FIGHT_DEFENSE_RATE","value":0.8},"8":{"id":8,"paramKey":"FIGHT_MGICDEFENSE_RATE","value":"0.8"},
            "9":{"id":9,"paramKey":"FIGHT_SPEED_RATE","value":1.5},
            "10":{"id":10,"paramKey":"SYS_ROLE_ENERGY_MAX","value":30},"11":{"id":11,"paramKey":"SYS_ROLE_PHYSICAL_MAX","value":20},
            "12":{"id":12,"paramKey":"SYS_ROLE_ENERGY_RECOVER","value":3},
            "13":{"id":13,"paramKey":"SYS_ROLE_PHISICAL_RECOVER","value":4}})");
        write(
            "all_keys",
            R"({"1":{"id":1,"mercenary":"id,name,grow,quality,is_tunshi,atk,def,hp,mdef,sp,hurt,talent,basis_fetters,lead_skill",
            "equip":"id,name,type,quality,grow,atk,def,hp,mdef,sp,strong_attr,suit,sale_price","destiny":"id,attr,star,grow,quality",
            "skill_effect":"id,baseAttrId","treasure":"id,name,quality,base_outfit_type,attr,strong_attr,lock1,refine_attr",
            "nature":"id,name","skill":"id,name,intro,icon","animal":"id,name,quality,buff_attr,atk,def,hp,mdef,sp",
            "level_chapter":"id,name","level":"id,instance,sequence"}})");
    }
    void TearDown() override { folder.reset(); }
    void write(const std::string& name, const std::string& text) const { folder->write(name, text); }
    std::unique_ptr<testsupport::TableFolder> folder;
};
// Registration happens while the globals are initialised, ahead of RUN_ALL_TESTS. GoogleTest owns
// the environment and deletes it, so nothing here may; the pointer exists to give the call a place
// to run.
const auto* const tables = ::testing::AddGlobalTestEnvironment(new Tables);

struct GuardTest : testsupport::ClientTest {
    GuardTest() {
        // The process id and the test name keep the folder apart from those of other tests and of
        // test programs running at the same time.
        folder = fs::temp_directory_path() / ("qz_guard_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        defaults = std::make_unique<platform::UserDefault>(folder);
        // The shared slots for defaults, audio and alerts hold plain pointers to members of this
        // fixture. The destructor has to empty them before the members go.
        platform::UserDefault::setShared(defaults.get());
        platform::AudioEngine::setShared(&audio);
        platform::NativeAlert::setShared(&alert);
        platform::Director::shared().reset();
        platform::Director::shared().attachTo(clock);
        Account::setup("UserModels", {"id"});
        account = Account::create({{"id", "me"}});
        qz::AppHooks::shared().user = [this] { return qz::RecordPtr(account); };
        qz::App::load();
        clock.advance(1.0 / 60);
        qz::GameConfig::shared().load();
        qz::app().socket = &session;

        qz::RoleModels::setup();
        // The level decides much of what the tests expect: it picks the criterion row for level
        // 20, opens four of the six places (20 meets a need of 20) and lies above the 15 that
        // ShowDestiny asks for.
        qz::RoleModels::create({{"id", 7}, {"level", 20}});
        qz::RoleModels::first()->enterGame();
        // Answers the request that entering the game has just sent, so that no test finds it
        // waiting in front of its own.
        session.answer({{"level", 20}});
        GuardModels::setup();
        EquipModels::setup();
        EmbattleModels::setup();
        qz::DestinyModels::setup();
        qz::DestinyModels::load();
        qz::SkillEffectModels::setup();
        Treasures::setup("TreasureModels", {"id", "baseOutfit.id", "position", "base_outfit_type", "gain"});
        Natures::setup("NatureModels", {"id", "baseOutfit.id", "lapNum"});
        qz::ModelHooks treasure;
        treasure.store = [] { return Treasures::store(); };
        qz::ModelRegistry::registerKind("treasure", treasure);
        qz::ModelHooks nature;
        nature.store = [] { return Natures::store(); };
        qz::ModelRegistry::registerKind("nature", nature);
        // Joins text, size and colour with bars, so one string comparison covers all three
        // arguments of the hook.
        GuardModels::hooks().showFadeOutText = [this](const std::string& text, int size, const std::string& colour) {
            fades.push_back(text + "|" + std::to_string(size) + "|" + colour);
        };
    }
    ~GuardTest() override {
        // The hooks hold lambdas that capture this fixture. They are emptied first, so nothing
        // called during the rest of the teardown can reach into a fixture that is going away.
        GuardModels::hooks() = {};
        qz::RoleModels::hooks() = {};
        for (const char* kind : {"treasure", "nature", "equip_fragment", "mercenary_fragment", "treasure_fragment"})
            qz::ModelRegistry::unregisterKind(kind);
        qz::PropsMiss::hooks() = {};
        qz::ScreenHooks::shared().outfitCount = nullptr;
        qz::DestinyModels::forget();
        // Records are destroyed while their stores are still registered; clear then drops the
        // stores themselves, so the next test can set them up afresh under the same names.
        qz::StoreRegistry::destroyAll();
        qz::StoreRegistry::clear();
        // current() may give null, so it is tested before use. The socket points to the session
        // member and must be let go before that member is destroyed.
        if (const auto current = qz::App::current()) current->socket = nullptr;
        qz::App::unload();
        qz::AppHooks::clear();
        qz::GameConfig::shared().reset();
        platform::Director::shared().reset();
        platform::NativeAlert::setShared(nullptr);
        platform::AudioEngine::setShared(nullptr);
        platform::UserDefault::setShared(nullptr);
        defaults.reset();
        // The overload with an error code reports a failed removal without throwing. A destructor
        // is noexcept by default, so an exception here would end the whole test program.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // Card A, idle at level 10, and the four pieces of slot 1 as the bag sends them.
    void fill(double level = 10) {
        // The sword at enhance 5 gives atk 180 and the clothes give def 80 + 10 = 90 and hurt 5.
        // The sent hp of 999 must not show up anywhere, since stats come from the row, the enhance
        // level and the wash records. speedRecord 7 must not reach the speed either.
        EquipModels::refresh(Json::array({
            {{"id", 1}, {"baseOutfit.id", 200001}, {"strongNum", 5}, {"position", 1}},
            {{"id", 2},
             {"baseOutfit.id", 210001},
             {"defenseRecord", 10},
             {"hurtRecord", 5},
             {"speedRecord", 7},
             {"hp", 999},
             {"position", 1}},
            {{"id", 3}, {"baseOutfit.id", 220001}, {"position", 1}},
            {{"id", 4}, {"baseOutfit.id", 230001}, {"position", 1}},
        }));
        for (const auto& item : EquipModels::all()) item->setStrongNum(item->get("strongNum").get<double>());
        // Card A gets the wanted level and 180102 stays at level 1. Both start idle, with no team
        // place, so the items in slot 1 count for nobody until member() puts a card there.
        GuardModels::create({{"id", 11}, {"baseMercenary.id", 180101}, {"level", level}});
        GuardModels::create({{"id", 12}, {"baseMercenary.id", 180102}, {"level", 1}});
    }
    // Status 1 is a member and 2 a buddy. A buddy has indexItem 0, because that field is the slot
    // whose equipment a card wears, and keeps its place in position. The card must exist already.
    // Team record and card are written together since both carry these fields; one without the
    // other gives a state that the models' own calls don't leave behind.
    void member(int cardId, int slot, int status = 1) {
        EmbattleModels::create({{"id", cardId},
                                {"status", status},
                                {"indexItem", status == 1 ? slot : 0},
                                {"position", slot},
                                {"baseMercenary.id", GuardModels::find(cardId)->field("baseMercenary.id")}});
        auto card = GuardModels::find(cardId);
        card->set("status", status);
        card->set("indexItem", status == 1 ? slot : 0);
        card->set("position", slot);
        card->save();
    }
    // Gives slot 1 two treasures with ready-made bonuses and installs the hooks that report them.
    // Kind 1 asks for amounts (atk 40, crit 5), the other kind for shares (hp 0.05), and a
    // treasure without the asked kind answers with an empty object. The second hook stands for the
    // fighting pet with speed 6.
    void sources() {
        Treasures::create({{"id", 51},
                           {"baseOutfit.id", 300001},
                           {"position", 1},
                           {"base_outfit_type", 6},
                           {"gain", {{"1", {{"atk", 40}, {"crit", 5}}}}}});
        Treasures::create({{"id", 52},
                           {"baseOutfit.id", 300002},
                           {"position", 1},
                           {"base_outfit_type", 7},
                           {"gain", {{"2", {{"hp", 0.05}}}}}});
        GuardModels::hooks().treasureUpInfo = [](const qz::Record& treasure, int kind) {
            const Json& gain = treasure.field("gain");
            const std::string key = kind == 1 ? "1" : "2";
            return gain.contains(key) ? gain[key] : Json::object();
        };
        GuardModels::hooks().combatantUpInfo = [] { return std::optional<Json>(Json{{"sp", 6}}); };
    }
    static Json stats(const qz::Record& card) {
        Json out;
        for (const char* name : {"atk", "def", "hp", "mdef", "sp", "hurt"}) out[name] = card.get(name);
        return out;
    }

    std::filesystem::path folder;
    std::unique_ptr<platform::UserDefault> defaults;
    platform::SilentAudioEngine audio;
    platform::NativeAlert alert;
    testsupport::RecordingSession session;
    Account::Ptr account;
    std::vector<std::string> fades;
};

// Compares as many stats as the list has, in the fixed order atk, def, hp, mdef, sp, hurt. A list
// of five leaves hurt unchecked, as the leader's cases do; a list longer than six would read past
// the names.
void expectStats(const qz::Record& card, std::vector<double> want, const std::string& what) {
    const char* names[] = {"atk", "def", "hp", "mdef", "sp", "hurt"};
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(card.get(names[i]).get<double>(), want[i], 1e-6) << what << ": " << names[i];
}

TEST_F(GuardTest, PipelineGivesTheFiguresOfEachCase) {
    // Level 10 means nine gains. atk is 200 + 90 + 50 from talent 1 = 340, and mdef is (60 + 27) x
    // 1.2 = 104.4. The power is 340 + 2400 x 0.2 + 116 x 0.8 + 104.4 x 0.8 + 59 x 1.5 = 1084.82.
    fill();
    auto a = GuardModels::find(11);
    a->reCalc();
    expectStats(*GuardModels::find(11), {340, 116, 2400, 104.4, 59, 0}, "A idle");
    EXPECT_NEAR(GuardModels::find(11)->getFightPower(), 1084.82, 1e-6);

    GuardModels::find(11)->setLevel(1);
    expectStats(*GuardModels::find(11), {250, 80, 1500, 72, 50, 0}, "A idle, level 1");
    GuardModels::find(11)->setLevel(10);
    // Gives the card some experience first, so the check that reborn leaves exp at 0 has something
    // to clear. The stats must fall back to those of level 1.
    GuardModels::find(11)->updateAttribute("exp", 500);
    GuardModels::find(11)->reborn();
    expectStats(*GuardModels::find(11), {250, 80, 1500, 72, 50, 0}, "after reborn");
    EXPECT_EQ(GuardModels::find(11)->get("exp"), 0);
    GuardModels::find(11)->setLevel(10);

    // With 180102 in the team, relation 2 holds and hp becomes 2400 x 1.1 = 2640. A stands as a
    // buddy, so relations reach buddies while the items of slot 1 don't. The 240 more hp add 48 to
    // the power.
    member(12, 1);
    member(11, 2, 2);
    GuardModels::find(11)->reCalc();
    expectStats(*GuardModels::find(11), {340, 116, 2640, 104.4, 59, 0}, "A buddy, 180102 member");
    EXPECT_NEAR(GuardModels::find(11)->getFightPower(), 1132.82, 1e-6);

    // Takes both cards out of the team in both stores, so that 180102 no longer fulfils relation 2
    // when A returns alone.
    EmbattleModels::destroyAll();
    for (int id : {11, 12}) {
        auto card = GuardModels::find(id);
        card->set("status", 0);
        card->set("indexItem", 0);
        card->save();
    }
    member(11, 1);
    GuardModels::find(11)->reCalc();
    // The share of a relation applies after the amounts: atk is (290 + 50 + 180) x 1.1 = 572,
    // where wearing the sword switches on relation 1. hp is 2400 + 300 from the helmet + 200 from
    // the suit = 2900, and mdef is (87 + 60) x 1.2 = 176.4.
    expectStats(*GuardModels::find(11), {572, 206, 2900, 176.4, 59, 5}, "A member alone, no sources");
    EXPECT_NEAR(GuardModels::find(11)->getFightPower(), 1546.42, 1e-6);

    sources();
    GuardModels::find(11)->reCalc();
    // The treasure's atk goes in before the relation's share: (520 + 40) x 1.1 = 616, not 612. hp
    // is 2900 x 1.05 = 3045, and the pet lifts speed from 59 to 65.
    expectStats(*GuardModels::find(11), {616, 206, 3045, 176.4, 65, 5}, "with sources");
    EXPECT_FALSE(GuardModels::find(11)->lookup("crit")) << "a treasure stat the card lacks is skipped";
    EXPECT_NEAR(GuardModels::find(11)->getFightPower(), 1628.42, 1e-6);

    const auto strength = GuardModels::getGeneralStrength();
    ASSERT_EQ(strength.size(), 4u);
    // The first figure is the power of the level stats alone, without talents or gear: 290 + 480 +
    // 92.8 + 69.6 + 88.5 = 1020.9, over 2000. The second is the gear's power without the suit: 180
    // + 72 + 60 + 48 = 360, over 500. Destiny is 0, and the treasures' hp share gives 0.05 / 0.5 =
    // 0.1.
    const double want[] = {0.51045, 0.72, 0, 0.1};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(strength[i], want[i], 1e-9) << i;

    const auto preview = GuardModels::find(11)->getNextRealmRecord();
    EXPECT_EQ(preview->get("realm"), 1);
    // Realm 1 gives 200 hp a level, so nine gains make 1800. The helmet adds 300, the suit 200 and
    // talent 2, open from realm 1, another 500. The treasure's 5 % comes last: 4300 x 1.05 = 4515.
    EXPECT_NEAR(preview->get("hp").get<double>(), (1500 + 1800 + 300 + 200 + 500) * 1.05, 1e-6);
    expectStats(*GuardModels::find(11), {616, 206, 3045, 176.4, 65, 5}, "a preview changes nothing");
    const Json shown = GuardModels::find(11)->getGuardInfo();
    EXPECT_EQ(shown["stars"], 4);
    EXPECT_EQ(shown["c_skill_name"], "突刺");
    EXPECT_EQ(shown["h_skill_intro"], "龙");
    EXPECT_EQ(shown["relations"].size(), 2u);
    EXPECT_EQ(GuardModels::find(11)->getLeadSkills(),
              (Json::array({{{"id", 401}, {"destinyId", 1}, {"active", false}, {"icon", "s401"}},
                            {{"id", 402}, {"destinyId", 3}, {"active", false}, {"icon", "s402"}}})));
    EXPECT_EQ(GuardModels::find(11)->getTalentAdditionEffects(), (Json{{"c_skill", {301, 302}}, {"h_skill", {304}}}));

    // Clothes enhanced 0 -> 3: the wearer follows.
    EquipModels::find(2)->strong(1);
    // Three enhance levels at 8 def each lift the wearer from 206 to 230 without a reCalc in the
    // test, and the power by 24 x 0.8 = 19.2.
    session.answer({{"strongNum", 3}, {"strongCoinSum", 450}});
    expectStats(*GuardModels::find(11), {616, 230, 3045, 176.4, 65, 5}, "clothes enhanced");
    EXPECT_NEAR(GuardModels::find(11)->getFightPower(), 1647.62, 1e-6);
}

// The row of the stand-ins above from the real stores as the wiring fills them: T1 at enhance 5 and
// refine 1 in slot 1 (atk 40 and crit 5 added, hp 5 %), pet P at level 5 fighting (sp 6).
// The load builds each entry in one pass; it must give what buildFields and the whole pipeline give.
TEST_F(GuardTest, AServerEntryBuildsTheCardThatTheWholePipelineBuilds) {
    fill();
    member(11, 1);
    // The entries cover the shapes a server may send: columns that clash with the table row, null
    // defaults, a missing level, a level as text and a null level. A new special case in the
    // one-pass build belongs in this list.
    const Json entries[] = {
        // a member with equipment, giving columns of its row (they lose to the row) and a name
        {{"id", 11},
         {"baseMercenary.id", 180101},
         {"level", 12},
         {"status", 1},
         {"indexItem", 1},
         {"atk", 5},
         {"hurt", 3},
         {"name", "x"},
         {"realm", 1}},
        // no level, null defaults
        {{"id", 12}, {"baseMercenary.id", 180102}, {"status", nullptr}, {"exp", nullptr}},
        // a level as numeric text, a null level
        {{"id", 13}, {"baseMercenary.id", 180103}, {"level", "7"}},
        {{"id", 14}, {"baseMercenary.id", 180103}, {"level", nullptr}},
        // the leader keeps its own name
        {{"id", 1}, {"baseMercenary.id", 180001}, {"isLeader", 1}, {"level", 20}, {"name", "我"}},
    };
    // Destiny 0 adds nothing while destiny 2 adds atk, def, hp and mdef, so the leader's entry is
    // compared both without and with that bonus.
    for (const double destinyLv : {0.0, 2.0}) {
        qz::RoleModels::curRole()->set("destinyLv", destinyLv);
        for (const Json& entry : entries) {
            Json general = GuardModels::buildFields(entry);
            GuardModels::pipeline(general, qz::ModelReply::numberAt(general, "level"), 1);
            // Comparing the printed text is stricter than comparing the values: 12 and 12.0 are
            // equal as JSON numbers but print differently, so a change of number type between the
            // two ways is caught as well.
            EXPECT_EQ(GuardModels::buildCard(entry).dump(), general.dump())
                << "destiny " << destinyLv << ": " << entry.dump();
        }
    }
}

TEST_F(GuardTest, RealTreasureAndPetGiveTheSameRow) {
    fill();
    member(11, 1);
    qz::Wiring::installBagModels();
    qz::Wiring::installPetsAndDungeon();
    qz::TreasureModels::refresh(
        Json::array({{{"id", 51}, {"baseOutfit.id", 300001}, {"position", 1}, {"strongNum", 5}, {"refineNum", 1}}}));
    qz::FairyModels::refresh(Json::array(
        {{{"id", 31}, {"baseAnimal.id", 3}, {"level", 5}, {"exp", 1200}, {"realm", 0}, {"status", 1}, {"crit", 0}}}));
    GuardModels::find(11)->reCalc();
    expectStats(*GuardModels::find(11), {616, 206, 3045, 176.4, 65, 5}, "T1 and P");
    EXPECT_FALSE(GuardModels::find(11)->lookup("crit"));
    EXPECT_NEAR(GuardModels::find(11)->getFightPower(), 1628.42, 1e-6);
}

TEST_F(GuardTest, LeaderTakesTheDestinyRowOnceAndTwice) {
    GuardModels::create({{"id", 1}, {"baseMercenary.id", 180001}, {"isLeader", 1}, {"level", 20}, {"name", "我"}});
    GuardModels::getLeader()->reCalc();
    // Nineteen gains on row 180001: atk 100 + 19 x 5 = 195 and hp 1000 + 19 x 50 = 1950.
    expectStats(*GuardModels::getLeader(), {195, 88, 1950, 78, 49}, "destiny 0");
    EXPECT_EQ(GuardModels::getLeader()->get("grow"), 10);

    // The filler the wiring puts in the role record's hook.
    qz::RoleModels::hooks().leaderDestinyLv = &GuardModels::leaderDestinyChanged;
    // The hook must be in place before this call, since it is what carries the new destiny to the
    // card. Grow 12 of destiny row 2 moves the leader to row 180002, and atk becomes 110 + 19 x 6
    // + 10 = 234.
    qz::RoleModels::curRole()->setDestinyLv(2);
    // The second pass follows a reCalc on a card that already has its destiny bonus. Equal figures
    // show that the pipeline starts again from the row and doesn't add the bonus a second time.
    for (int pass = 1; pass <= 2; ++pass) {
        const auto leader = GuardModels::getLeader();
        expectStats(*leader, {234, 120, 2340, 90, 51}, "destiny 2, pass " + std::to_string(pass));
        EXPECT_EQ(leader->get("baseMercenary.id"), 180002);
        EXPECT_EQ(leader->get("grow"), 12);
        EXPECT_EQ(leader->get("quality"), 4);
        EXPECT_EQ(leader->get("name"), "我");
        leader->reCalc();
    }
    // Destiny 3 names grow 14, which no row of that name has: the id stays, and it is said once.
    qz::RoleModels::curRole()->setDestinyLv(3);
    EXPECT_EQ(GuardModels::getLeader()->get("baseMercenary.id"), 180002);
    EXPECT_TRUE(console.contains("no mercenary row of the same name"));

    const auto strength = [] {
        const auto leader = GuardModels::getLeader();
        leader->set("status", 1);
        leader->set("indexItem", 1);
        leader->save();
        return GuardModels::getGeneralStrength();
    }();
    // Destiny 3 adds up to atk 20, def 8, hp 100 and mdef 8. Weighed by the fight rates that is 20
    // + 6.4 + 20 + 6.4 = 52.8, over the criterion of 100.
    EXPECT_NEAR(strength[2], (20 + 8 * 0.8 + 100 * 0.2 + 8 * 0.8) / 100, 1e-9);
}

TEST_F(GuardTest, ExperienceCurveAndLevelUpReplies) {
    GuardModels::create({{"id", 11}, {"baseMercenary.id", 180101}, {"level", 2}, {"exp", 180}});
    const auto card = GuardModels::find(11);
    // With 180 exp at level 2 the card lacks 70, so 69 gives no level and 70 exactly one. A gain
    // of 300 makes 480, past 450, for two levels. 5000 runs off the table and stops at five
    // levels, one past the last row.
    const std::vector<std::pair<double, double>> levels = {{0, 0}, {69, 0}, {70, 1}, {300, 2}, {5000, 5}};
    for (const auto& [gain, want] : levels) EXPECT_EQ(card->getCanUpLevels(gain), want) << gain;
    // Each pair is the exp inside the level reached and the size of that level. 300 ends at 480 in
    // level 4, which gives 480 - 450 = 30 of 700 - 450 = 250. Past the last row the pair is 0 of
    // 1, which keeps a division by the size valid.
    const std::vector<std::pair<double, std::pair<double, double>>> inside = {
        {0, {80, 150}}, {70, {0, 200}}, {300, {30, 250}}, {5000, {0, 1}}};
    for (const auto& [gain, want] : inside) EXPECT_EQ(card->getUpLevelInfoWithExp(gain), want) << gain;
    EXPECT_EQ(card->getNextLevelNeed(), (Json{{"need_exp", 70}, {"all_exp", 150}}));
    // Five levels up ends at the total of level 6: 1400 - 180 = 1220.
    EXPECT_EQ(card->getUP5NeedExp(), 1220);
    EXPECT_EQ(card->getDevourExp(), 20);

    std::vector<double> fractions;
    GuardModels::store()->bind("level_up", [&](const qz::Args& args) {
        fractions.push_back(qz::arg<double>(args, 1, "level_up", "fraction"));
    });
    card->upLevelLingqiUp();
    // The fraction is the levels gained plus the progress inside the new one: 1 + (300 - 250) /
    // 200 = 1.25. exp comes as text here and must still count as a number.
    session.answer({{"level", 3}, {"exp", "300"}});
    card->upLevelLingqiUp();
    session.answer({{"level", 3}, {"exp", 400}}, 77);  // refused: nothing changes
    GuardModels::find(11)->updateAttribute("level", 2);
    GuardModels::find(11)->upLevelLingqiUp();
    // No level is gained, so the event carries the bare progress (200 - 100) / 150 and no text is
    // shown; the single entry in fades comes from the first reply.
    session.answer({{"level", 2}, {"exp", 200}});
    ASSERT_EQ(fractions.size(), 2u);
    EXPECT_NEAR(fractions[0], 1.25, 1e-9);
    EXPECT_NEAR(fractions[1], 100.0 / 150, 1e-9);
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_EQ(fades[0], "升级成功，等级提升<color value=\"255,0,0\">1</color>级!|30|0,255,0");

    // A reply short of a field fails before anything changes.
    GuardModels::find(11)->upLevelLingqiUp();
    EXPECT_THROW(session.answer({{"level", 5}}), qz::Error);
    // A fresh request is needed because the failed reply has used up the one before it.
    GuardModels::find(11)->upLevelLingqiUp();
    EXPECT_THROW(session.answer({{"level", "five"}, {"exp", 1}}), qz::Error);
    EXPECT_EQ(GuardModels::find(11)->get("level"), 2);
}

TEST_F(GuardTest, RealmNeedsCountStacksAndOtherCopiesAndUpRealmReloadsTheBag) {
    GuardModels::create({{"id", 11}, {"baseMercenary.id", 180101}, {"level", 20}});
    GuardModels::create({{"id", 13}, {"baseMercenary.id", 180101}});
    // Two stacks of 2 together cover a need of 3. Of the two cards asked for, just card 13 counts:
    // the card being raised can't pay for itself, so the count is 1 and the need stays open.
    Natures::create({{"id", 1}, {"baseOutfit.id", 110005}, {"lapNum", 2}});
    Natures::create({{"id", 2}, {"baseOutfit.id", 110005}, {"lapNum", 2}});
    const Json needs = GuardModels::find(11)->getNextRealmNeeds();
    EXPECT_EQ(needs["coin"], 5000);
    EXPECT_EQ(needs["level"], 20);
    ASSERT_EQ(needs["items"].size(), 2u);
    EXPECT_EQ(needs["items"][0]["count"], 4);
    EXPECT_EQ(needs["items"][0]["is_reached"], true);
    EXPECT_EQ(needs["items"][1]["count"], 1);
    EXPECT_EQ(needs["items"][1]["is_reached"], false);

    int raised = 0;
    GuardModels::store()->bind("upRealm", [&] { ++raised; });
    GuardModels::find(11)->upRealm();
    session.answer({{"realm", 1}});
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(GuardModels::find(11)->get("realm"), 1);
    // Nineteen gains at the 20 atk of realm 1, plus the 50 of talent 1, make 630: the stats are
    // rebuilt with the new realm's gain for the whole level.
    EXPECT_NEAR(GuardModels::find(11)->get("atk").get<double>(), 200 + 20 * 19 + 50, 1e-9);
    const Json realm1 = GuardModels::find(11)->getNextRealmNeeds();
    EXPECT_EQ(realm1["items"][0]["is_reached"], true) << "one card of a need of 1";
    // The answered realm request is off the list, so what remains is the reload of the bag that
    // the reply set off. The cards spent on the realm disappear through that reload.
    ASSERT_EQ(session.sent.size(), 1u);
    EXPECT_EQ(session.sent.front().service, "BAG.openBag");
    EXPECT_EQ(session.sent.front().args, (Json{{"bagType", 7}}));
    session.answer({{"size", 50},
                    {"mercenaryList",
                     {{{"id", 11}, {"baseMercenary.id", 180101}, {"level", 20}, {"realm", 1}, {"hp", 1}},
                      {{"id", 14}, {"baseMercenary.id", 999999}}}}});
    EXPECT_EQ(GuardModels::count(), 1u) << "the spent copy left, the card without a row too";
    EXPECT_TRUE(console.contains("mercenary row not found: 999999"));
    EXPECT_EQ(GuardModels::bagSize(), 50);
}

TEST_F(GuardTest, EquipmentEnhanceWashAndRebirth) {
    fill();
    member(11, 1);
    const auto clothes = EquipModels::find(2);
    Json sums = GuardModels::find(11)->getEquipsUpInfo();
    // The sums cover the pieces alone: the suit's 200 hp is not among them, and relation shares
    // aren't applied.
    EXPECT_EQ(sums, (Json{{"atk", 180}, {"def", 90}, {"hp", 300}, {"mdef", 60}, {"sp", 0}, {"hurt", 5}, {"avoid", 0}}));

    std::vector<std::string> order;
    // Both handlers write to one list, so the order across the two stores can be checked: the
    // wearer has to be rebuilt before "strong" is raised, or a listener would read the old stats.
    GuardModels::store()->bind("update", [&] { order.push_back("guard"); });
    EquipModels::store()->bind("strong", [&] { order.push_back("strong"); });
    struct Case {
        double to;
        double def;
        std::string fade;
    };
    // def is 90 + 8 per level: 114 at level 3 and 122 at level 4. The text depends on the gain,
    // not on the number asked for: 3 levels at once read as a critical, none shows nothing and 1
    // is a plain success.
    const std::vector<Case> cases = {
        {3, 114, "强化暴击，等级提升<color value=\"255,0,0\">3</color>级!|30|0,255,0"},
        {3, 114, ""},
        {4, 122, "强化成功，等级提升<color value=\"255,0,0\">1</color>级!|30|0,255,0"},
    };
    for (const Case& c : cases) {
        fades.clear();
        EquipModels::find(2)->strong(2);
        session.answer({{"strongNum", c.to}, {"strongCoinSum", c.to * 100}});
        EXPECT_EQ(EquipModels::find(2)->get("def"), c.def) << c.to;
        EXPECT_EQ(EquipModels::find(2)->get("strongCoinSum"), c.to * 100);
        EXPECT_EQ(fades.empty() ? "" : fades[0], c.fade);
    }
    EXPECT_EQ(order.back(), "strong");
    EXPECT_EQ(order[order.size() - 2], "guard");

    EquipModels::find(2)->strong(1);
    session.answer({{"strongNum", 0}, {"strongCoinSum", 0}});
    EquipModels::find(2)->polish(1, 1);
    // The reply is an offer kept in the Next fields; def stays at 90 until the offer is saved.
    // Saving adds it to the kept wash: 10 - 4 = 6 gives def 86, hurt becomes 5 + 2 = 7, and the
    // offer is cleared so that it can't be added twice.
    session.answer({{"attackNext", 0},
                    {"defenseNext", -4},
                    {"hpNext", 30},
                    {"magicDefenseNext", 0},
                    {"hurtNext", 2},
                    {"avoidHurtNext", 0}});
    EXPECT_EQ(EquipModels::find(2)->get("def"), 90);
    EquipModels::find(2)->savePolishRecord();
    session.answer(Json::object());
    const auto kept = EquipModels::find(2);
    EXPECT_EQ(kept->get("def"), 86);
    EXPECT_EQ(kept->get("hp"), 30);
    EXPECT_EQ(kept->get("hurt"), 7);
    EXPECT_EQ(kept->get("defenseNext"), 0);
    EXPECT_EQ(kept->getAttrStr(), "生命+30  防御+86  伤害加成+7");

    // Rebirth drops the kept wash along with the enhance level, which leaves the bare 80 of the
    // row.
    EquipModels::find(2)->reborn();
    const auto reborn = EquipModels::find(2);
    EXPECT_EQ(reborn->get("def"), 80);
    for (const auto& wash : EquipModels::kWash) {
        EXPECT_EQ(reborn->get(wash[1]), 0) << wash[1];
        EXPECT_EQ(reborn->get(wash[2]), 0) << wash[2];
    }
    EXPECT_EQ(reborn->get("strongCoinSum"), 0);
    (void)clothes;
}

TEST_F(GuardTest, EnhanceCostAndSuits) {
    struct Cost {
        int configId;
        double quality;
        double strongNum;
        double want;
    };
    // The price is looked up by enhance level and then by the item's own quality, which here
    // replaces the 3 of its row. Quality 1 has no entry and level 1 has no row; both give 0
    // instead of an error.
    const std::vector<Cost> costs = {{210001, 2, 0, 100}, {210001, 3, 0, 150}, {210001, 1, 0, 0}, {210001, 2, 1, 0}};
    for (const Cost& c : costs) {
        const auto item =
            EquipModels::make({{"baseOutfit.id", c.configId}, {"quality", c.quality}, {"strongNum", c.strongNum}});
        EXPECT_EQ(item->getNextStrongNeedCoin(), c.want) << c.quality << " at " << c.strongNum;
    }
    EquipModels::refresh(Json::array({{{"id", 5}, {"baseOutfit.id", 200002}, {"position", 3}},
                                      {{"id", 6}, {"baseOutfit.id", 210002}, {"position", 3}},
                                      {{"id", 7}, {"baseOutfit.id", 220002}, {"position", 3}},
                                      {{"id", 8}, {"baseOutfit.id", 230002}, {"position", 3}},
                                      {{"id", 9}, {"baseOutfit.id", 200002}}}));
    // Item 9 is of the same suit but unworn, so none of its steps is active even though the full
    // set is worn in slot 3.
    const Json free = EquipModels::find(9)->getBelongSuitInfo();
    for (const Json& need : free["needs"]) EXPECT_EQ(need["active"], false);
    const Json worn = EquipModels::find(5)->getBelongSuitInfo();
    EXPECT_EQ(worn["id"], 2);
    for (const Json& need : worn["needs"]) EXPECT_EQ(need["active"], true);
    // Position 0 means not worn and is no slot, so asking for it finds nothing, although item 9 is
    // free.
    EXPECT_TRUE(EquipModels::getEquipsByPosition(0).empty());
    EXPECT_EQ(EquipModels::getEquipByConfigIdAndPosition(200002, 0), nullptr);
    EXPECT_EQ(EquipModels::getEquipByConfigIdAndPosition(200002, 3)->id(), 5);
}

TEST_F(GuardTest, TeamPlacesBindsAndSums) {
    fill();
    EXPECT_EQ(EmbattleModels::getFightPower(), 0);
    member(11, 1);
    member(12, 2);
    auto second = EmbattleModels::getByIndex(2);
    second->set("position", 5);
    second->save();
    auto first = EmbattleModels::getByIndex(1);
    first->set("position", 2);
    first->save();
    // The list is indexed by battle place minus one, not by slot: slot 1 stands at place 2 and
    // slot 2 at place 5.
    EXPECT_EQ(EmbattleModels::getTeamType(), (std::vector<Json>{0, 11, 0, 0, 12, 0}));
    EXPECT_EQ(EmbattleModels::getPositionSize(1), 4);
    EXPECT_EQ(EmbattleModels::getAlignInfo()[4]["need_level"], 30);
    EXPECT_EQ(EmbattleModels::getAlignInfo()[4]["active"], false);

    // A bind moves an item between members: both rebuilt.
    second = EmbattleModels::getByIndex(2);
    second->bindEquip(1);
    session.answer(Json::object());
    EXPECT_EQ(EquipModels::find(1)->get("position"), 2);
    // Card A loses the sword's 180 atk and with it relation 1, which needs the sword worn, so it
    // falls to 340 with no share on top.
    EXPECT_NEAR(GuardModels::find(11)->get("atk").get<double>(), 290 + 50, 1e-9);
    EXPECT_NEAR(GuardModels::find(12)->get("atk").get<double>(), 100 + 180, 1e-9);

    // Into a taken slot: one record, the old card idle, the items stay on the slot.
    EmbattleModels::into(13, 2);
    // The missing card is noticed when the reply comes in, not when the request goes out.
    EXPECT_THROW(session.answer({{"position", 5}}), qz::Error) << "no card 13";
    GuardModels::create({{"id", 13}, {"baseMercenary.id", 180103}});
    EmbattleModels::into(13, 2);
    session.answer({{"position", 5}});
    EXPECT_EQ(EmbattleModels::select([](const EmbattleModels& r) { return r.get("indexItem") == 2; }).size(), 1u);
    EXPECT_EQ(GuardModels::find(12)->get("status"), 0);
    EXPECT_EQ(EquipModels::find(1)->get("position"), 2);
    EXPECT_NEAR(GuardModels::find(13)->get("atk").get<double>(), 100 + 180, 1e-9);

    // quickEquips with only a necklace and a steed missing sends two requests.
    EquipModels::find(4)->updateAttribute("position", 0);
    Treasures::create({{"id", 51}, {"baseOutfit.id", 300001}, {"position", 1}, {"base_outfit_type", 6}});
    Treasures::create({{"id", 52}, {"baseOutfit.id", 300002}, {"position", 0}, {"base_outfit_type", 7}});
    session.sent.clear();
    // The sword moved to slot 2 above and no other weapon is free, so the empty weapon place sends
    // no request; items worn in another slot are not taken.
    EmbattleModels::getByIndex(1)->quickEquips();
    ASSERT_EQ(session.sent.size(), 2u);
    EXPECT_EQ(session.sent[0].args["outfitId"], 4);
    EXPECT_EQ(session.sent[1].args["outfitId"], 52);
    EXPECT_EQ(session.sent[1].args["bagType"], 1) << "a treasure binds through bag 1 as well";

    // The team's power is the members' sum, rounded.
    EXPECT_EQ(EmbattleModels::getFightPower(),
              std::round(GuardModels::find(11)->getFightPower() + GuardModels::find(13)->getFightPower()));
    // Half away from zero: one member at 1234.4 or 1234.5, the other at nothing.
    for (const auto& [atk, want] : {std::pair{1234.4, 1234.0}, {1234.5, 1235.0}}) {
        // Writes the stats straight into the cards without a reCalc, which would replace them.
        // With atk weighed by 1 and the rest at zero, the power is the atk itself. 1234.5 is exact
        // in binary, so it tests a true half; rounding to even would give 1234.
        for (const int id : {11, 13}) {
            const auto card = GuardModels::find(id);
            for (const char* stat : {"atk", "hp", "def", "mdef", "sp"}) card->set(stat, 0);
            if (id == 11) card->set("atk", atk);
            card->save();
        }
        EXPECT_EQ(EmbattleModels::getFightPower(), want) << atk;
    }
}

TEST_F(GuardTest, DestinySumsTextsAndPrompt) {
    EXPECT_EQ(qz::DestinyModels::GetAllEffectionsById(0), (Json{{"atk", 0}, {"def", 0}, {"hp", 0}, {"mdef", 0}}));
    EXPECT_EQ(qz::DestinyModels::GetAllEffectionsById(2), (Json{{"atk", 10}, {"def", 8}, {"hp", 100}, {"mdef", 8}}));
    EXPECT_EQ(qz::DestinyModels::find(1)->getAttrString(), "攻击+10\n生命+100");

    std::vector<std::string> prompts;
    qz::app().bind("destiny_prompt", [&] { prompts.push_back("destiny_prompt"); });
    qz::app().bind("cancel_destiny_prompt", [&] { prompts.push_back("cancel"); });
    std::vector<std::string> seen;
    qz::DestinyModels::store()->bind(
        "refresh", [&] { seen.push_back(std::to_string(qz::DestinyModels::destinyLv().value_or(-1))); });
    qz::DestinyModels::getData();
    session.answer({{"destinyLv", 1}, {"stars", 10}});
    // One reply raises "refresh" twice, and both times the listener must read the same destiny
    // level: no listener may see a half-applied reply. Ten stars just meet the price of row 2,
    // hence the prompt, and nine take it back.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(prompts.back(), "destiny_prompt");
    qz::DestinyModels::setStars(9);
    EXPECT_EQ(prompts.back(), "cancel");
    prompts.clear();
    qz::DestinyModels::setDestinyLv(3);
    EXPECT_TRUE(prompts.empty()) << "the top level prompts nothing";
    // Level 14 is one short of the 15 that ShowDestiny asks for; neither a prompt nor a cancel may
    // be raised.
    qz::RoleModels::curRole()->updateAttribute("level", 14);
    qz::DestinyModels::setDestinyLv(1);
    EXPECT_TRUE(prompts.empty()) << "below the ShowDestiny level nothing either";
}

TEST_F(GuardTest, SortOrderAndLists) {
    GuardModels::create({{"id", 1}, {"baseMercenary.id", 180102}, {"level", 3}});
    GuardModels::create({{"id", 2}, {"baseMercenary.id", 180103}, {"level", 1}});
    GuardModels::create({{"id", 3}, {"baseMercenary.id", 180102}, {"level", 3}});
    GuardModels::create({{"id", 4}, {"baseMercenary.id", 180101}, {"status", 2}});
    GuardModels::create({{"id", 5}, {"baseMercenary.id", 180102}, {"status", 1}, {"indexItem", 1}});
    // The leader is created last and still has to come first, so the order can't be that of
    // creation. After it come the member, the buddy and then the idle cards: 180103 goes ahead of
    // 180102 in spite of its lower level, and equal cards follow their ids.
    GuardModels::create({{"id", 6}, {"baseMercenary.id", 180001}, {"isLeader", 1}});
    EmbattleModels::create({{"id", 5}, {"status", 1}, {"indexItem", 1}, {"baseMercenary.id", 180102}});
    std::vector<Json> order;
    for (const auto& card : GuardModels::all()) order.push_back(card->id());
    EXPECT_EQ(order, (std::vector<Json>{6, 5, 4, 2, 1, 3}));
    std::vector<Json> devours;
    for (const auto& card : GuardModels::getCanDevours()) devours.push_back(card->id());
    // Idle copies of 180102 are offered in the reverse of the bag's order, and the better card 2
    // is held back although its row has is_tunshi 1 too.
    EXPECT_EQ(devours, (std::vector<Json>{3, 1}));
    std::vector<Json> battles;
    for (const auto& card : GuardModels::getCanBattles()) battles.push_back(card->id());
    // Cards 1 and 3 are left out because a card of the same row, card 5, is already in the team.
    EXPECT_EQ(battles, (std::vector<Json>{2}));
}

TEST_F(GuardTest, AnotherTeamAndTheHandbook) {
    Json info;
    GuardModels::store()->bind("gotTeamInfo", [&](const qz::Args& args) { info = qz::arg<Json>(args, 0); });
    GuardModels::getTeamInfo(9);
    EXPECT_EQ(session.sent.front().args, (Json{{"roleId", 9}}));
    session.answer({{"infoList",
                     {{{"id", 90},
                       {"status", 1},
                       {"indexItem", 1},
                       {"baseMercenary.id", 180101},
                       {"hp", 5000.7},
                       {"attack", "800.2"},
                       {"defense", 300.9},
                       {"magicDefense", 200.5},
                       {"speed", 80.4},
                       {"baseFetterses", {{{"id", 1}, {"active", 1}}, {{"id", 2}, {"active", 0}}}}},
                      {{"id", 91}, {"status", 0}, {"indexItem", 0}, {"baseMercenary.id", 180102}}}},
                    {"outfitList",
                     {{{"id", 1}, {"baseOutfit.id", 200001}, {"position", 1}},
                      {{"id", 2}, {"baseOutfit.id", 210001}, {"position", 4}}}}});
    // The result is keyed by slot as text, so the idle card 91 has no entry. Stats are cut down to
    // whole numbers, numeric text included: 5000.7 gives 5000 and "800.2" gives 800.
    ASSERT_EQ(info.size(), 1u);
    const Json& card = info["1"];
    EXPECT_EQ(card["hp"], 5000);
    EXPECT_EQ(card["attack"], 800);
    EXPECT_EQ(card["sp"], 80);
    EXPECT_EQ(card["name"], "赵云");
    ASSERT_EQ(card["outfits"].size(), 1u) << "an outfit for an empty slot is skipped";
    EXPECT_EQ(card["outfits"][0]["type"], 5);
    EXPECT_EQ(card["relations"][0]["active"], true);
    EXPECT_EQ(card["relations"][1]["active"], false);

    Json book;
    GuardModels::store()->bind("gotHandbook", [&](const qz::Args& args) { book = qz::arg<Json>(args, 0); });
    GuardModels::getHandbook();
    session.answer({{"infoList", {{{"baseId", 180101}}}}});
    // The leader rows lie below 180101 and don't belong in the book. A card not yet owned has no
    // "got" key at all, so a reader must test for the key and not for false.
    ASSERT_EQ(book["mercenary"].size(), 3u) << "rows from 180101 on";
    EXPECT_EQ(book["mercenary"][0]["got"], true);
    EXPECT_FALSE(book["mercenary"][1].contains("got"));
    EXPECT_EQ(book["equip"].size(), 8u);
}

TEST_F(GuardTest, BuddiesDemountSaleAndDataFaults) {
    fill();
    member(11, 1);
    EmbattleModels::intoBuddies(11, 3);
    session.answer({{"position", 3}});
    auto card = GuardModels::find(11);
    EXPECT_EQ(card->get("status"), 2);
    EXPECT_EQ(card->get("indexItem"), 0) << "a buddy holds no member slot";
    // The hurt of 5 came from the clothes of slot 1 alone, so 0 shows that the card was rebuilt
    // without its gear.
    EXPECT_EQ(card->get("hurt"), 0) << "and wears nothing";
    ASSERT_EQ(EmbattleModels::count(), 1u);

    int demounted = 0;
    EmbattleModels::store()->bind("demount", [&] { ++demounted; });
    EmbattleModels::first()->demount();
    session.answer(Json::object());
    EXPECT_EQ(demounted, 1);
    EXPECT_EQ(EmbattleModels::count(), 0u);
    EXPECT_EQ(GuardModels::find(11)->get("status"), 0);

    int sold = 0;
    EquipModels::store()->bind("sell", [&] { ++sold; });
    EquipModels::sell({1, 99});
    // Both ids go to the server, the unknown one too. After the reply the held item leaves the
    // store, the other is reported on the console, and the event is still raised once for the
    // whole sale.
    EXPECT_EQ(session.sent.front().args, (Json{{"bagType", 1}, {"outfitIds", {1, 99}}}));
    session.answer(Json::object());
    EXPECT_EQ(sold, 1);
    EXPECT_FALSE(EquipModels::exists(1));
    EXPECT_TRUE(console.contains("sold item 99 is not held"));

    // No usable criterion for the role level is a data fault that names it.
    const auto strengthError = [] {
        // Returns the message of the error, or a marker text if none is thrown, so that a missing
        // error fails the comparison with a readable result.
        try {
            GuardModels::getGeneralStrength();
        } catch (const qz::Error& e) {
            return std::string(e.what());
        }
        return std::string("<no error>");
    };
    qz::RoleModels::curRole()->updateAttribute("level", 21);
    EXPECT_EQ(strengthError(), "criterion_fight: criterion_fight_mercenary of level 21 is no positive number");
    qz::RoleModels::curRole()->updateAttribute("level", 22);
    EXPECT_EQ(strengthError(), "criterion_fight: no row for level 22");

    // bagSize() gives a reference, so the size can be set directly. It is reset together with the
    // stores, or the size of one account's bag would carry over to the next.
    GuardModels::bagSize() = 40;
    qz::StoreRegistry::destroyAll();
    EXPECT_EQ(GuardModels::bagSize(), 0);
}

}  // namespace
