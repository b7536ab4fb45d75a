/*
 * Exercises treasures from their stat formulas to their server traffic. Records are made directly
 * or filled through a refresh, and their bonuses, costs and limits are computed from the table row
 * plus strongNum, strongExp and refineNum. Fodder and material lists also read the other stored
 * treasures, the nature stacks and the fragments, so those stores are filled first. The request
 * tests call an action, feed the answer and check the changed record or the event raised. Static
 * state such as the bag size and the last fight target lasts between calls until destroyAll.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/ModelRegistry.h"
#include "lib/EventArgs.h"
#include "models/FragmentModels.h"
#include "models/GuardModels.h"
#include "models/NatureModels.h"
#include "models/NpcTeamModels.h"
#include "models/TreasureModels.h"
#include "support/ModelsTest.h"

namespace {

using qz::Json;
using qz::TreasureModels;

class TreasureTest : public testsupport::ModelsTest {
protected:
    TreasureTest() {
        // Refining reads the nature store and compounding reads the fragment store, so these are
        // set up beside the treasures.
        qz::GuardModels::setup();
        qz::NatureModels::setup();
        qz::FragmentModels::setup();
        qz::NpcTeamModels::setup();
        TreasureModels::setup();
    }
    ~TreasureTest() override {
        // Takes the kinds back out of the static registry, so that they do not outlive the test.
        for (const char* kind :
             {"mercenary", "treasure", "nature", "equip_fragment", "mercenary_fragment", "treasure_fragment"})
            qz::ModelRegistry::unregisterKind(kind);
    }
    // Table row 300001 refined once, so the refine bonus is part of the totals in the tests that
    // use it.
    static TreasureModels::Ptr t1(double strongNum, double strongExp = 0) {
        return TreasureModels::make({{"id", 1},
                                     {"baseOutfit.id", 300001},
                                     {"strongNum", strongNum},
                                     {"strongExp", strongExp},
                                     {"refineNum", 1}});
    }
    // Makes the comparison independent of entry order. Entries with the same name would fold into
    // one, so callers check the number of entries separately where that matters.
    static Json sums(const Json& entries) {
        Json out = Json::object();
        for (const Json& e : entries) out[e["name"].get<std::string>()] = e["value"];
        return out;
    }
};

TEST_F(TreasureTest, BonusesByEnhanceLevel) {
    struct Case {
        double strongNum;
        Json buff, up1, up2;
        bool locked;
    };
    // Attack is 20 plus 4 per level: 20 + 5 * 4 = 40 and 20 + 10 * 4 = 60. Hp gains 0.01 per
    // level. The one refine adds 5 crit, and level 10 unlocks 30 def, which is why level 9 is
    // tested right before it.
    const Case cases[] = {
        {5, {{"atk", 40}, {"hp", 0.05}}, {{"atk", 40}, {"crit", 5}}, {{"hp", 0.05}}, true},
        {9, {{"atk", 56}, {"hp", 0.09}}, {{"atk", 56}, {"crit", 5}}, {{"hp", 0.09}}, true},
        {10, {{"atk", 60}, {"hp", 0.1}}, {{"atk", 60}, {"crit", 5}, {"def", 30}}, {{"hp", 0.1}}, false},
    };
    for (const auto& c : cases) {
        const auto t = t1(c.strongNum);
        const Json buff = sums(t->field("buffAttrs"));
        ASSERT_EQ(buff.size(), 2u) << c.strongNum;
        EXPECT_EQ(buff["atk"], c.buff["atk"]) << c.strongNum;
        // Fractions such as 0.05 and 0.09 have no exact binary form, so they are compared with a
        // small tolerance.
        EXPECT_NEAR(buff["hp"].get<double>(), c.buff["hp"].get<double>(), 1e-12) << c.strongNum;
        EXPECT_EQ(t->getUpInfo(1), c.up1) << c.strongNum;
        EXPECT_NEAR(t->getUpInfo(2)["hp"].get<double>(), c.up2["hp"].get<double>(), 1e-12) << c.strongNum;
        EXPECT_EQ(t->getLockedAttrs()[0]["locked"], c.locked) << c.strongNum;
    }
    // A fractional gain of a stat the base holds flat stays its own entry.
    const auto tome = TreasureModels::make({{"baseOutfit.id", 300004}, {"strong_attr", "3:2:0.01"}, {"strongNum", 5}});
    ASSERT_EQ(tome->field("buffAttrs").size(), 2u);
    // getUpInfo(1) collects the flat amounts and getUpInfo(2) the fractional ones. Adding the flat
    // 100 and the 5 * 0.01 together would mix two units.
    EXPECT_EQ(tome->getUpInfo(1), (Json{{"hp", 100}}));
    EXPECT_NEAR(tome->getUpInfo(2)["hp"].get<double>(), 0.05, 1e-12);

    const auto t = t1(5);
    EXPECT_EQ(t->getAttrStr(), "攻击+40  生命+5%");
    // With nothing eaten yet, this is the base amount of the row. Eaten experience is added on top
    // of it.
    EXPECT_EQ(t->field("exp"), 200);
    EXPECT_EQ(t->field("canRefine"), true);
    EXPECT_EQ(sums(t->getRefineAttrs()), (Json{{"crit", 5}}));
    // The records that cannot grow.
    const auto fodder = TreasureModels::make({{"id", 2}, {"baseOutfit.id", 310001}});
    EXPECT_EQ(fodder->field("forExp"), true);
    EXPECT_EQ(fodder->field("canStrong"), false);
    EXPECT_EQ(fodder->field("canRefine"), false);
    EXPECT_TRUE(fodder->field("buffAttrs").empty());
    EXPECT_TRUE(fodder->getRefineAttrs().empty());
    // Ten refines and level 50 are the ends of the two growth paths, where an empty list stands
    // for no next step.
    EXPECT_TRUE(TreasureModels::make({{"baseOutfit.id", 300001}, {"refineNum", 10}})->getNextRefineAttrs().empty());
    EXPECT_TRUE(t1(50)->getNextStrongUpAttrs().empty());
}

TEST_F(TreasureTest, EnhanceCurve) {
    using Span = std::optional<std::pair<double, double>>;
    // The pair holds the cost of the next level and the total spent to reach the current one.
    // Going from level n to n + 1 costs 100 * (n + 1), so level 5 needs 600 more after 100 + 200 +
    // 300 + 400 + 500 = 1500.
    EXPECT_EQ(t1(0)->getNextStrongUpConsume(), (Span{{100, 0}}));
    EXPECT_EQ(t1(5)->getNextStrongUpConsume(), (Span{{600, 1500}}));
    EXPECT_EQ(t1(50)->getNextStrongUpConsume(), std::nullopt);
    struct Case {
        double level, strongExp, gained;
        int levels;
    };
    const Case cases[] = {
        {0, 0, 99, 0},
        {0, 0, 100, 1},  // reaching the level's total is enough
        {0, 0, 300, 2},
        {45, 103500, 50500, 5},  // ten levels' worth stops at the top
    };
    for (const auto& c : cases) {
        const auto [gain, levels] = t1(c.level, c.strongExp)->getStrongUpEarnings(c.gained);
        EXPECT_EQ(levels, c.levels) << c.level << " + " << c.gained;
        // Two levels at 4 attack each give 8.
        if (levels == 2) {
            EXPECT_EQ(gain[0]["value"], 8);
        }
    }
}

TEST_F(TreasureTest, FoddersAndRefineMaterials) {
    // Treasure 1 is offered just 2 and 3. Left out are the treasure itself, the worn 5, the 6 with
    // eaten 0, and 4 and 7, which belong to the steeds.
    TreasureModels::refresh(Json::array({
        {{"id", 1}, {"baseOutfit.id", 300001}},
        {{"id", 2}, {"baseOutfit.id", 300004}, {"strongExp", 40}},
        {{"id", 3}, {"baseOutfit.id", 310001}},
        {{"id", 4}, {"baseOutfit.id", 350002}},
        {{"id", 5}, {"baseOutfit.id", 300004}, {"position", 2}},
        {{"id", 6}, {"baseOutfit.id", 300003}, {"eaten", 0}},
        {{"id", 7}, {"baseOutfit.id", 360001}},
    }));
    // Keyed by id, so this checks which fodders are offered and their coin cost, but not their
    // order.
    Json offered = Json::object();
    for (const auto& f : TreasureModels::find(1)->getFodders())
        offered[std::to_string(f->id().get<int>())] = f->field("consumeCoin");
    EXPECT_EQ(offered, (Json{{"2", 1000}, {"3", 5000}}));
    const auto steeds = TreasureModels::find(4)->getFodders();
    ASSERT_EQ(steeds.size(), 1u);
    EXPECT_EQ(steeds[0]->id(), 7) << "a steed eats steed fodder";

    // Two stacks of the same material, 2 + 3, have to be counted as 5.
    qz::NatureModels::refresh(Json::array({{{"id", 40}, {"baseOutfit.id", 110005}, {"lapNum", 2}},
                                           {{"id", 41}, {"baseOutfit.id", 110005}, {"lapNum", 3}}}));
    const Json need = TreasureModels::find(1)->getRefineConsumption();
    EXPECT_EQ(need["coin"], 2000);
    ASSERT_EQ(need["items"].size(), 2u);
    EXPECT_EQ(need["items"][0]["id"], 110005);
    EXPECT_EQ(need["items"][0]["ownCount"], 5) << "every stack counts";
    EXPECT_EQ(need["items"][1]["id"], 300004);
    // Records 2 and 5 are both copies of 300004, but 5 is worn, so one is left to use up.
    EXPECT_EQ(need["items"][1]["ownCount"], 1) << "free copies only";
    // At the last refine there is no cost to show, so the coin key is missing altogether and is
    // not zero.
    EXPECT_EQ(TreasureModels::make({{"baseOutfit.id", 300001}, {"refineNum", 10}})->getRefineConsumption(),
              (Json{{"items", Json::array()}}));

    // Lists by purpose, and the order: worn first, then grow and kind.
    EXPECT_EQ(TreasureModels::first()->id(), 5);
    EXPECT_EQ(TreasureModels::getTreasuresByPosition(2).size(), 1u);
    // Position 0 is not a slot. Asking for it must not return the treasures that nobody wears.
    EXPECT_TRUE(TreasureModels::getTreasuresByPosition(0).empty());
    EXPECT_EQ(TreasureModels::getRefinings().size(), 1u);
    EXPECT_EQ(TreasureModels::getEnhancingList().size(), 5u);
    EXPECT_EQ(TreasureModels::find(2)->getSalePrice(), 340);
}

TEST_F(TreasureTest, RelationsAndTheirErrors) {
    const Json info = t1(0)->getRelationInfo();
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0]["mercenary"]["id"], 180101);
    EXPECT_EQ(info[0]["relation"]["id"], 1);
    // No relation gives null and not an empty list.
    EXPECT_TRUE(TreasureModels::make({{"baseOutfit.id", 300004}})->getRelationInfo().is_null());
    // Each pair breaks one half of mercenary:relation. The mercenary 180101 in the second is
    // valid, so the lookup gets as far as the relation. The messages end with the treasure's base
    // id.
    const std::pair<const char*, const char*> bad[] = {
        {"999:1", "mercenary id not found in mercenary: 999,300001"},
        {"180101:77", "relation id not found in mercenary_relation: 77,300001"},
    };
    for (const auto& [relation, message] : bad) {
        const auto t = TreasureModels::make({{"baseOutfit.id", 300001}, {"relation", relation}});
        try {
            t->getRelationInfo();
            ADD_FAILURE() << relation;
        } catch (const qz::Error& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

TEST_F(TreasureTest, EnhanceAndRefineRequests) {
    TreasureModels::refresh(
        Json::array({{{"id", 1}, {"baseOutfit.id", 300001}}, {{"id", 2}, {"baseOutfit.id", 300004}}}));
    TreasureModels::find(1)->strong({2});
    EXPECT_EQ(session.sent.front().args, (Json{{"outfitId", 1}, {"ids", {2}}}));
    // An incomplete answer must be refused before anything is written, so strongExp is still 0 on
    // the next line.
    EXPECT_THROW(session.answer({{"message", 1}, {"strongExp", 300}}), qz::Error) << "no strongNum";
    EXPECT_EQ(TreasureModels::find(1)->get("strongExp"), 0);
    // The refused answer used up the first request, so a new one is sent.
    TreasureModels::find(1)->strong({2});
    answer("TREASURE.strongTreasure", {{"message", 1}, {"strongExp", 300}, {"strongNum", 2}});
    const auto t = TreasureModels::find(1);
    EXPECT_EQ(t->get("strongNum"), 2);
    // The base 200 plus the 300 eaten. In the same way attack below is 20 + 2 * 4 = 28.
    EXPECT_EQ(t->get("exp"), 500) << "what it gives on follows what it ate";
    EXPECT_EQ(sums(t->field("buffAttrs"))["atk"], 28);

    t->refine();
    answer("TREASURE.refineTreasure", {{"message", 1}, {"refineNum", 2}});
    // The crit bonus is 5 per refine, so two refines give 10.
    EXPECT_EQ(TreasureModels::find(1)->getUpInfo(1)["crit"], 10);
}

TEST_F(TreasureTest, CompoundInfoAndList) {
    // One piece each of three fragments is held. None belongs to 300001, whose piece count comes
    // from the server's answer below.
    qz::FragmentModels::refresh(Json::array({{{"id", 1}, {"baseOutfit.id", 1430002}, {"lapNum", 1}},
                                             {{"id", 2}, {"baseOutfit.id", 1430003}, {"lapNum", 1}},
                                             {{"id", 3}, {"baseOutfit.id", 1430004}, {"lapNum", 1}}}));
    Json got;
    TreasureModels::store()->bind("gotCompoundInfo", [&](const qz::Args& args) { got = qz::arg<Json>(args, 0); });
    TreasureModels::getCompoundInfo();
    const Json pieces = Json::array({{{"baseOutfitId", 1430001}, {"needNum", 3}, {"lapNum", 2}}});
    const Json listed = Json::array({{{"id", 300001}, {"outfitList", pieces}}});
    answer("TREASURE.openLootTreasure",
           {{"message", 1}, {"outfitNum", 2}, {"surplusTime", 3600}, {"infoList", listed}});
    // The answer's outfitNum and surplusTime reach listeners as num and surplus.
    EXPECT_EQ(got["avoid"], (Json{{"num", 2}, {"surplus", 3600}}));
    std::vector<int> ids;
    for (const Json& t : got["treasureMaps"]) ids.push_back(t["id"].get<int>());
    EXPECT_EQ(ids, (std::vector<int>{300001, 300002, 300003, 350001})) << "the server's list and every grow-6 row";
    // The needed number comes from the server, while the name is filled in from the table.
    EXPECT_EQ(got["treasureMaps"][0]["fragments"][0]["needNum"], 3);
    EXPECT_EQ(got["treasureMaps"][0]["fragments"][0]["name"], "太平要术碎片");
    // A treasure that the server did not list gets its pieces from the table and its lapNum from
    // the fragments held.
    const Json& tome = got["treasureMaps"][1]["fragments"];
    EXPECT_EQ(tome[0]["lapNum"], 1);
    EXPECT_EQ(tome[0]["needNum"], 1);
    EXPECT_FALSE(tome[0].contains("count"));
    EXPECT_EQ(TreasureModels::treasureMaps(), got["treasureMaps"]);

    // Only rows with fragments, all of them held.
    const Json list = TreasureModels::getCompoundList();
    // 300001 has 2 of its 3 pieces, so it is not listed yet.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["id"], 300002);
    // One more piece completes another treasure without a new answer, so the list is worked out
    // from the fragments at the time of the call.
    qz::FragmentModels::find(3)->updateAttribute("lapNum", 2);
    EXPECT_EQ(TreasureModels::getCompoundList().size(), 2u);
    TreasureModels::compound(300002);
    EXPECT_EQ(session.sent.back().args, (Json{{"baseTreasureMapId", 300002}}));
}

TEST_F(TreasureTest, LootTargetsAndFights) {
    Json targets;
    TreasureModels::store()->bind("gotLootInfo", [&](const qz::Args& args) { targets = qz::arg<Json>(args, 0); });
    // The fragment to loot comes first and the treasure it belongs to second.
    TreasureModels::getLootInfo(1430001, 300001);
    EXPECT_EQ(session.sent.front().args, (Json{{"baseOutfitId", 1430001}, {"baseTreasureMapId", 300001}}));
    answer(
        "TREASURE.lootTreasure",
        {{"message", 1},
         {"infoList",
          {{{"mRoleBaseId", 180101}, {"role.id", 55}, {"role.name", "乙"}, {"role.level", 20}, {"role.combat", 3000}}}},
         {"npcList", {{{"id", 3001}}}}});
    ASSERT_EQ(targets.size(), 2u);
    // Type 1 is a player and type 2 an npc, with the players first. A player's id comes from
    // role.id, while mRoleBaseId just selects the head icon.
    EXPECT_EQ(targets[0]["type"], 1);
    EXPECT_EQ(targets[0]["id"], 55);
    EXPECT_EQ(targets[0]["name"], "乙");
    EXPECT_EQ(targets[0]["icon_head"], "heads/head_180101");
    EXPECT_EQ(targets[0]["fragmentRatio"], 20);
    EXPECT_EQ(targets[1]["type"], 2);
    EXPECT_EQ(targets[1]["name"], "黑风寨");
    EXPECT_EQ(targets[1]["fragmentRatio"], 60);
    // The request itself goes out without an error. The unknown fragment is noticed when the
    // answer is handled.
    TreasureModels::getLootInfo(1430099, 300001);
    EXPECT_THROW(
        {
            try {
                session.answer({{"message", 1}});
            } catch (const qz::Error& e) {
                EXPECT_STREQ(e.what(), "fragment id not found: 1430099");
                // Thrown again after the text check, so that the outer macro still sees the
                // exception.
                throw;
            }
        },
        qz::Error);

    std::vector<std::string> events;
    // The name is captured by value because the loop variable is gone by the time the handler
    // runs. The list is captured by reference and lives until the end of the test.
    for (const char* name : {"fightResponseError", "lootSuccess"})
        TreasureModels::store()->bind(name, [&events, name] { events.push_back(name); });
    TreasureModels::fight();
    EXPECT_TRUE(session.sent.empty()) << "no target kept yet";
    // This call keeps the target. The failed answer does not clear it, so the next call without
    // arguments sends the same three values again.
    TreasureModels::fight(55, 1, 1430001);
    answer("TREASURE.fight", {{"message", 7}}, 7);
    TreasureModels::fight();
    EXPECT_EQ(session.sent.front().args, (Json{{"tId", 55}, {"type", 1}, {"baseOutfitId", 1430001}}));
    answer("TREASURE.fight", {{"message", 1}});
    EXPECT_EQ(events, (std::vector<std::string>{"fightResponseError", "lootSuccess"}));

    Json avoided;
    TreasureModels::store()->bind("avoidedFight", [&](const qz::Args& args) { avoided = qz::arg<Json>(args, 0); });
    TreasureModels::avoidFight();
    answer("TREASURE.userAvoid", {{"message", 1}, {"outfitNum", 1}, {"surplusTime", 7200}});
    EXPECT_EQ(avoided, (Json{{"num", 1}, {"surplus", 7200}}));

    TreasureModels::destroyAll();
    TreasureModels::fight();
    EXPECT_TRUE(session.sent.empty()) << "the soft restart forgets the target";
}

TEST_F(TreasureTest, LoadBindsThePushesOnce) {
    std::vector<std::string> raised;
    TreasureModels::store()->bind("refresh", [&] { raised.push_back("refresh"); });
    for (int i = 0; i < 2; ++i) {
        TreasureModels::load();
        // Id 3 points to a base id without a row. It is logged and dropped, and the other two are
        // still stored.
        answer("BAG.openBag", {{"message", 1},
                               {"size", 30},
                               {"outfitList",
                                {{{"id", 1}, {"baseOutfit.id", 300004}},
                                 {{"id", 2}, {"baseOutfit.id", 300001}, {"position", 1}, {"strongNum", 5}},
                                 {{"id", 3}, {"baseOutfit.id", 399999}}}}});
    }
    // Two loads raise exactly two refreshes. A listener or handler bound twice would raise more.
    EXPECT_EQ(raised.size(), 2u);
    EXPECT_EQ(TreasureModels::count(), 2u);
    EXPECT_TRUE(console.contains("treasure:399999 not found"));
    EXPECT_EQ(TreasureModels::first()->id(), 2);
    EXPECT_EQ(TreasureModels::bagSize(), 30);
    EXPECT_FALSE(TreasureModels::isFull());
    for (const char* push : {"TREASURE.callFromServer100", "TREASURE.callFromServer101"})
        EXPECT_EQ(session.listeners(push), 1u) << push;
    // The push leaves its name and data in the console log, which is what is checked here.
    session.push("TREASURE.callFromServer101", {{"baseOutfitId", 1430001}});
    EXPECT_TRUE(console.contains("TREASURE.callFromServer101: {\"baseOutfitId\":1430001}"));

    Json code;
    TreasureModels::store()->bind("load_error", [&](const qz::Args& args) { code = qz::arg<Json>(args, 0); });
    TreasureModels::load();
    answer("BAG.openBag", {{"message", 5}}, 5);
    EXPECT_EQ(code, 5);
    // A failed load hands the code to load_error and leaves the records of the last good answer in
    // place.
    EXPECT_EQ(TreasureModels::count(), 2u);

    // Besides clearing the bag size, this removes both push listeners, so a later load can bind
    // them again without doubling them.
    TreasureModels::destroyAll();
    EXPECT_EQ(TreasureModels::bagSize(), 0);
    for (const char* push : {"TREASURE.callFromServer100", "TREASURE.callFromServer101"})
        EXPECT_EQ(session.listeners(push), 0u) << push;
}

}  // namespace
