/*
 * Exercises the item bag, the fragment bag and the refining calls against one shared set of
 * stores. Requests pile up in session.sent until a reply is fed in, and the stores change when
 * that reply is handled, so checks on what was sent come before the answer and checks on records
 * after it. Fragments lead to equipment, guards and treasures, and refining removes or resets
 * records of those stores, which is why the fixture prepares them together.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/ModelRegistry.h"
#include "lib/EventArgs.h"
#include "models/EquipModels.h"
#include "models/FragmentModels.h"
#include "models/GuardModels.h"
#include "models/NatureModels.h"
#include "models/RefiningModels.h"
#include "models/TreasureModels.h"
#include "support/ModelsTest.h"

namespace {

using qz::FragmentModels;
using qz::GuardModels;
using qz::Json;
using qz::NatureModels;

class BagsTest : public testsupport::ModelsTest {
protected:
    BagsTest() {
        GuardModels::setup();
        qz::EquipModels::setup();
        qz::TreasureModels::setup();
        NatureModels::setup();
        FragmentModels::setup();
        qz::RefiningModels::setup();
        // This leader is the guard that items are used on: its id 7 comes back as mRoleId in the
        // useOutfit request.
        GuardModels::create({{"id", 7}, {"baseMercenary.id", 180001}, {"isLeader", 1}, {"level", 1}});
    }
    // The kinds sit in a registry reached through static calls, so they would outlast the fixture.
    // A kind that a setup call newly registers has to be added to this list too.
    ~BagsTest() override {
        for (const char* kind :
             {"mercenary", "equip", "treasure", "nature", "equip_fragment", "mercenary_fragment", "treasure_fragment"})
            qz::ModelRegistry::unregisterKind(kind);
    }
    std::vector<std::string> ids(const std::vector<FragmentModels::Ptr>& list) {
        std::vector<std::string> out;
        // Returns the tag letters instead of the numeric ids, so an expected order can be read as
        // A, B, F and so on.
        for (const auto& f : list) out.push_back(f->field("tag").get<std::string>());
        return out;
    }
};

TEST_F(BagsTest, ItemsAreUsedAcrossStacksInStoreOrder) {
    NatureModels::refresh(Json::array({{{"id", 1}, {"baseOutfit.id", 90001}, {"lapNum", 5}},
                                       {{"id", 2}, {"baseOutfit.id", 90001}, {"lapNum", 4}},
                                       {{"id", 3}, {"baseOutfit.id", 150003}, {"lapNum", 2}},
                                       {{"id", 4}, {"baseOutfit.id", 110005}, {"lapNum", 1}}}));
    EXPECT_EQ(NatureModels::getOutfitCount(90001), 9);
    EXPECT_EQ(NatureModels::getOutfitCount(170001), 0);
    // Higher quality first, the key (kind 11) last of all.
    std::vector<int> order;
    for (const auto& item : NatureModels::all()) order.push_back(item->id().get<int>());
    // Records 1 and 2 share base id 90001 and so tie on quality; they keep the order of their ids.
    // The key is record 3.
    EXPECT_EQ(order, (std::vector<int>{4, 1, 2, 3}));

    // The two stacks hold 5 + 4 = 9, so 10 is refused as a whole and not cut down to what is
    // there.
    for (const double n : {10.0, 0.0, -1.0}) NatureModels::use(90001, n);
    NatureModels::find(3)->use(1);
    EXPECT_TRUE(session.sent.empty()) << "more than held, nothing, or an unusable item: no request";

    std::vector<Json> used;
    NatureModels::store()->bind("onUse", [&](const qz::Args& args) { used.push_back(qz::arg<Json>(args, 0)); });
    NatureModels::use(90001, 7);
    // Seven are taken as 5 from record 1, which empties it, and 2 from record 2. Both requests go
    // out at once, without waiting for the first reply.
    ASSERT_EQ(session.sent.size(), 2u);
    EXPECT_EQ(session.sent[0].args,
              (Json{{"bagType", 3}, {"position", 0}, {"outfitId", 1}, {"num", 5}, {"mRoleId", 7}}));
    EXPECT_EQ(session.sent[1].args["outfitId"], 2);
    EXPECT_EQ(session.sent[1].args["num"], 2);
    answer("BAG.useOutfit", {{"message", 1}, {"num", 0}, {"awardStr", "1004:100"}});
    // The num of a reply is what is left in the stack, not what was used: 4 - 2 = 2 here, and 0
    // for the first stack.
    answer("BAG.useOutfit", {{"message", 1}, {"num", 2}, {"awardStr", "1004:40"}});
    EXPECT_FALSE(NatureModels::exists(1)) << "an emptied stack goes";
    EXPECT_EQ(NatureModels::find(2)->get("lapNum"), 2);
    EXPECT_EQ(used, (std::vector<Json>{{{"id", 90001}, {"str", "1004:100"}}, {{"id", 90001}, {"str", "1004:40"}}}));

    // A reply without what is left fails naming it, and the stack stays as it was.
    NatureModels::find(2)->use(1);
    // The inner catch checks the message and throws again, because EXPECT_THROW sees just the type
    // and needs the exception to reach it.
    EXPECT_THROW(
        {
            try {
                session.answer({{"message", 1}, {"awardStr", ""}});
            } catch (const qz::Error& e) {
                EXPECT_THAT(e.what(), ::testing::HasSubstr("BAG.useOutfit: the reply has no num"));
                throw;
            }
        },
        qz::Error);
    EXPECT_EQ(NatureModels::find(2)->get("lapNum"), 2);
    // The failed reply raised no onUse, so the list still holds the two earlier awards.
    EXPECT_EQ(used.size(), 2u);
}

TEST_F(BagsTest, ItemBagLoadsAddsAndSells) {
    record(*NatureModels::store(), {"refresh", "load_error", "sell"});
    NatureModels::refresh(Json::array({{{"id", 9}, {"baseOutfit.id", 110004}, {"lapNum", 3}}}));
    NatureModels::load();
    EXPECT_EQ(session.sent.front().args, (Json{{"bagType", 3}}));
    answer("BAG.openBag", {{"message", 1},
                           {"size", 60},
                           {"outfitList",
                            {{{"id", 10}, {"baseOutfit.id", 110004}, {"lapNum", 2}},
                             {{"id", 11}, {"baseOutfit.id", 999999}, {"lapNum", 1}}}}});
    EXPECT_EQ(NatureModels::bagSize(), 60);
    EXPECT_EQ(NatureModels::count(), 2u) << "added to what was there; the unknown item left out";
    // Record 9, there before the load, holds 3 and the loaded record 10 holds 2.
    EXPECT_EQ(NatureModels::getWashStoneCount(), 5);
    EXPECT_TRUE(console.contains("nature:999999 not found"));
    EXPECT_EQ(NatureModels::find(10)->get("name"), "洗炼石");

    NatureModels::load();
    answer("BAG.openBag", {{"message", 17}}, 17);
    NatureModels::load();
    EXPECT_THROW(session.answer({{"message", 1}, {"outfitList", Json::array()}}), qz::Error) << "no size";
    // Neither the refused reply nor the one without a size touches the size from the first load.
    EXPECT_EQ(NatureModels::bagSize(), 60);

    NatureModels::sell({9, 10});
    EXPECT_EQ(session.sent.front().args, (Json{{"outfitIds", {9, 10}}, {"bagType", 3}}));
    answer("BAG.batchSellOutfit", {{"message", 1}});
    EXPECT_EQ(NatureModels::count(), 0u);
    // The first refresh comes from filling the store directly and the second from the accepted
    // load. Code 17 gives load_error, while the reply that throws raises none of the recorded
    // events.
    EXPECT_EQ(raised, (std::vector<std::string>{"refresh", "refresh", "load_error", "sell"}));

    NatureModels::destroyAll();
    EXPECT_EQ(NatureModels::bagSize(), 0);
    // Making a single record of an unknown item throws, whereas the load above logs such an item
    // and goes on with the others.
    EXPECT_THROW(NatureModels::make({{"baseOutfit.id", 5}}), qz::Error);
}

TEST_F(BagsTest, FragmentOrderIsTotal) {
    // 1430001 has no compound_num: F needs nothing and can always be combined.
    FragmentModels::refresh(Json::array({
        {{"id", 1}, {"tag", "C"}, {"baseOutfit.id", 1400001}, {"quality", 4}, {"lapNum", 5}, {"compound_num", 10}},
        {{"id", 2}, {"tag", "F"}, {"baseOutfit.id", 1430001}, {"quality", 2}},
        {{"id", 3}, {"tag", "E"}, {"baseOutfit.id", 1400001}, {"quality", 5}, {"lapNum", 1}, {"compound_num", 10}},
        {{"id", 4}, {"tag", "B"}, {"baseOutfit.id", 1400001}, {"quality", 3}, {"lapNum", 30}, {"compound_num", 20}},
        {{"id", 5}, {"tag", "D"}, {"baseOutfit.id", 1400001}, {"quality", 4}, {"lapNum", 8}, {"compound_num", 10}},
        {{"id", 6}, {"tag", "A"}, {"baseOutfit.id", 1400001}, {"quality", 5}, {"lapNum", 10}, {"compound_num", 10}},
    }));
    // Fragments that can be combined come first, by falling quality: A has 10 of 10, B 30 of 20,
    // and F needs 0. Then come the short ones: E has quality 5, and D and C share quality 4, with
    // D at 8 of 10 ahead of C at 5 of 10. B therefore precedes E despite its lower quality.
    EXPECT_EQ(ids(FragmentModels::all()), (std::vector<std::string>{"A", "B", "F", "E", "D", "C"}));
    EXPECT_EQ(FragmentModels::find(2)->get("lapNum"), 0);
    EXPECT_EQ(FragmentModels::find(2)->get("compound_num"), 0);
    EXPECT_TRUE(FragmentModels::canCompoundEquip());
    EXPECT_FALSE(FragmentModels::canCompoundGuard());
    EXPECT_EQ(FragmentModels::getTreasureFragments().size(), 1u);
}

TEST_F(BagsTest, FragmentBagsFillOneStore) {
    std::vector<std::size_t> counts;
    FragmentModels::store()->bind("refresh", [&] { counts.push_back(FragmentModels::count()); });
    FragmentModels::load();
    ASSERT_EQ(session.sent.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(session.sent[i].args, (Json{{"bagType", 4 + i}}));
    answer("BAG.openBag", {{"size", 40}, {"outfitList", {{{"id", 1}, {"baseOutfit.id", 1400001}, {"lapNum", 12}}}}});
    answer("BAG.openBag", {{"size", 50}, {"outfitList", {{{"id", 2}, {"baseOutfit.id", 15180101}, {"lapNum", 3}}}}});
    answer("BAG.openBag", {{"size", 30}});
    // Each of the three replies raises its own refresh, the last one too although it has no
    // outfitList. A listener therefore sees the store partly filled before the last bag arrives.
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 2, 2}));
    EXPECT_EQ(FragmentModels::bagSize(), 30) << "the last reply's size";

    const auto equip = FragmentModels::find(1);
    EXPECT_EQ(equip->getEnlistBaseId(), 200001);
    const Json info = equip->getEquipFragmentInfo();
    // The flag is false once enough pieces are held, here 12 against the 10 needed. The guard
    // fragment further down has 3 and gets true.
    EXPECT_EQ(info["uncollect"], false);
    EXPECT_EQ(info["collect_count"], 12);
    EXPECT_EQ(info["count"], 10);
    EXPECT_EQ(info["name"], qz::EquipModels::make({{"baseOutfit.id", 200001}})->field("name"));
    equip->compoundEquips();
    EXPECT_EQ(session.sent.back().service, "OUTFIT.compound");
    // The request names the fragment by its base id 1400001, not by its record id 1.
    EXPECT_EQ(session.sent.back().args, (Json{{"num", 1}, {"baseOutfitId", 1400001}}));

    // The card preview is built apart: the guard store neither grows nor raises anything.
    const auto guard = FragmentModels::find(2);
    int heard = 0;
    // One bind call takes several event names separated by spaces, so heard counts any of the
    // four.
    GuardModels::store()->bind("create update change refresh", [&] { ++heard; });
    const Json card = guard->getGuardInfo();
    EXPECT_EQ(card["baseMercenary.id"], 180101);
    EXPECT_GT(card["atk"].get<double>(), 0);
    // The one guard is the leader made by the fixture.
    EXPECT_EQ(GuardModels::count(), 1u);
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(guard->getGuardFragmentInfo()["uncollect"], true);
    guard->enlistGuard();
    EXPECT_EQ(session.sent.back().service, "MERCENARY.compoundMercenary");

    // An item icon of a fragment shows what it makes.
    const auto shown = qz::ModelRegistry::get("treasure_fragment").makeShowRecord({{"baseOutfit.id", 1430001}}, "");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->field("baseOutfit.id"), 300001);
    EXPECT_EQ(shown->field("buffAttrs").size(), 2u);
}

TEST_F(BagsTest, RefiningAndRebirth) {
    qz::EquipModels::refresh(Json::array({{{"id", 1}, {"baseOutfit.id", 200001}, {"strongNum", 3}},
                                          {{"id", 2}, {"baseOutfit.id", 210001}},
                                          {{"id", 3}, {"baseOutfit.id", 220001}},
                                          {{"id", 4}, {"baseOutfit.id", 230001}, {"strongNum", 4}}}));
    std::vector<std::string> events;
    for (const char* name : {"refined", "reborn"})
        qz::RefiningModels::store()->bind(name, [&events, name](const qz::Args& args) {
            // The name is captured by value because the loop variable is gone when the event
            // fires; events is captured by reference and has to outlive the emits.
            events.push_back(std::string(name) + " " + qz::arg<Json>(args, 0).get<std::string>());
        });
    EXPECT_EQ(qz::RefiningModels::getDataModel(3), qz::TreasureModels::store());
    qz::RefiningModels::refine(1, {1, 2, 3, 99});
    // The ids are sent as given, 99 included. That it is not held shows when the reply is handled,
    // where it is logged and records 1, 2 and 3 are still removed.
    EXPECT_EQ(session.sent.front().args, (Json{{"type", 1}, {"ids", {1, 2, 3, 99}}}));
    answer("REFINING.refinery", {{"message", 1}, {"award", "1002:300"}});
    EXPECT_EQ(qz::EquipModels::count(), 1u);
    EXPECT_TRUE(console.contains("refined record 99 is not held"));
    qz::RefiningModels::refine(1, {4});
    answer("REFINING.refinery", {{"message", 3}}, 3);
    EXPECT_EQ(qz::EquipModels::count(), 1u) << "a refused refine changes nothing";

    qz::RefiningModels::reborn(3, 1);
    EXPECT_TRUE(session.sent.empty()) << "treasures have no rebirth";
    qz::RefiningModels::reborn(1, 4);
    answer("REFINING.reborn", {{"message", 1}, {"award", "1002:800"}});
    // Rebirth keeps the record and takes its strongNum from 4 back to 0, unlike refining, which
    // removes it.
    EXPECT_EQ(qz::EquipModels::find(4)->get("strongNum"), 0);

    auto card = GuardModels::create({{"id", 8}, {"baseMercenary.id", 180101}, {"level", 30}, {"exp", 90000}});
    qz::RefiningModels::reborn(2, 8);
    EXPECT_EQ(session.sent.front().args, (Json{{"type", 2}, {"id", 8}}));
    answer("REFINING.reborn", {{"message", 1}, {"award", "1003:900"}});
    // Type 2 addresses the guard store: card 8 stays held and drops from level 30 to 1.
    EXPECT_EQ(GuardModels::find(8)->get("level"), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"refined 1002:300", "reborn 1002:800", "reborn 1003:900"}));
}

}  // namespace
