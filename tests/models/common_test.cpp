/*
 * Checks the helpers of qz::common against the tables that GameConfig loads: parsing reward and
 * attribute strings, sorting config ids into kinds, looking up prices and asking the registered
 * bags for their state. Many tests run a list of cases through one helper and compare a short text
 * form of the result, printing the input of a case that fails. The base fixture only loads the
 * tables. The derived one also registers fake bags in ModelRegistry, whose hooks read fixture
 * fields, so a test fills or resizes a bag by assigning to a field. Registrations outlive a
 * fixture, so they must be undone after each test.
 */
#include "data/Common.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/Record.h"
#include "data/GameConfig.h"
#include "data/ModelRegistry.h"
#include "data/TableMetaHelper.h"

namespace {

using qz::Json;
namespace common = qz::common;
using ::testing::HasSubstr;

// Returns the text of the qz::Error that the callable throws. A normal return gives the marker
// text instead, so comparing with an expected message also fails when nothing was thrown.
// Exceptions that are not a qz::Error are not caught here.
template <class F>
std::string errorOf(F&& f) {
    try {
        f();
    } catch (const qz::Error& e) {
        return e.what();
    }
    return "<no error>";
}

class Common : public ::testing::Test {
protected:
    void SetUp() override { qz::GameConfig::shared().load(); }
};

// "id*count/type" per item, in order.
std::vector<std::string> summary(const Json& items) {
    std::vector<std::string> out;
    // dump() keeps the JSON quoting, which is why the expected texts hold "reward" with its quotes
    // but a bare 5. An item without a type key shows null, from the default passed to value().
    for (const auto& item : items)
        out.push_back(item["id"].dump() + "*" + item["count"].dump() + "/" + item.value("type", Json()).dump());
    return out;
}

using Summary = std::vector<std::string>;

TEST_F(Common, RewardStrings) {
    struct Case {
        Json text;
        Summary items;
    };
    // An entry is id:count, and $, # and | all separate entries. With 1014 in front the second
    // field is the real id and the count is 1, whatever the third field says: 1014:180102:9:1:7
    // still gives 180102*1. In both forms a fourth field of 0 drops the entry, while an absent one
    // keeps it.
    const Case cases[] = {
        {"", {}},
        {"1002:500", {"1002*500/\"reward\""}},
        {"200001:2$110011:3|1002:5#", {"200001*2/5", "110011*3/null", "1002*5/\"reward\""}},  // mixed, trailing
        {"110011:1:0:0#110011:2:0:1#110011:3", {"110011*2/null", "110011*3/null"}},           // flag 0 dropped
        {"1014:180102", {"180102*1/\"mercenary\""}},
        {"1014:180102:9:1:7", {"180102*1/\"mercenary\""}},
        {"1014:180102:0:0", {}},
        {"110011:1$$1002:5", {"110011*1/null", "1002*5/\"reward\""}},  // an empty entry holds nothing
        {" 200001 : 2 ", {"200001*2/5"}},
    };
    for (const auto& c : cases) EXPECT_EQ(summary(common::parseRewardItems(c.text)), c.items) << c.text;
    // Null text gives null from both parsers, whereas parseReward("") still returns an object with
    // an empty items list.
    EXPECT_TRUE(common::parseRewardItems(nullptr).is_null());
    EXPECT_TRUE(common::parseReward(nullptr).is_null());
}

TEST_F(Common, RewardItemsCarryIconsAndAreCopies) {
    // The first two entries reach the same hero by different ids: 1014 wraps 180101 itself, while
    // 15180101 is a fragment id. Both must end up with the head picture of 180101.
    const Json items = common::parseRewardItems("1014:180101#15180101:4#300001:1");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]["icon"], "heads/head_180101");  // a card shows its head
    EXPECT_EQ(items[0]["name"], "赵云");
    EXPECT_EQ(items[1]["icon"], "heads/head_180101");  // no icon column: the head
    EXPECT_EQ(items[2]["icon"], "icons/treasure_300001");
    // The parser puts a count on each item. If it wrote to the table row instead of a copy, the
    // shared row would now carry a count and later readers of the table would see it.
    EXPECT_EQ(qz::TableMetaHelper::getData("mercenary")["180101"].count("count"), 0u);
}

TEST_F(Common, BadRewardStrings) {
    struct Case {
        Json text;
        const char* message;
    };
    // The message names the part that failed: 1014:999 complains about the inner id 999, not about
    // 1014. In 1:2:x the third field is converted too, so text there is an error and not ignored.
    // A lone id has no count and is refused, whether it comes as text or as a number.
    const Case cases[] = {
        {"999:1", "Row not found:999"},
        {"1014:999", "Row not found:999"},
        {"abc:1", "not a number: \"abc\" in \"abc:1\""},
        {"1:2:x", "not a number"},
        {"110011", "bad reward entry: 110011"},
        {1002, "bad reward entry: 1002"},  // a number is its text
        {true, "reward string is not text"},
    };
    for (const auto& c : cases) EXPECT_THAT(errorOf([&] { common::parseRewardItems(c.text); }), HasSubstr(c.message));
}

TEST_F(Common, ParsedRewardSplitsCurrenciesAndKeepsTheLastCount) {
    // Ids with a currency key leave the item list and become keys of the result: 1002 is coin and
    // 1003 is reiki. Coin appears twice, and the later 7 overwrites the 5; the counts are not
    // added to 12.
    const Json reward = common::parseReward("1002:5#200001:1#1002:7#1003:10");
    EXPECT_EQ(reward["coin"], 7);
    EXPECT_EQ(reward["reiki"], 10);
    EXPECT_EQ(summary(reward["items"]), (Summary{"200001*1/5"}));
    // The items key is there even when nothing was won, so a reader can loop over it without
    // testing for it first.
    EXPECT_EQ(common::parseReward(""), (Json{{"items", Json::array()}}));

    // The lookup uses the key column unless another column is named. Values are compared with
    // their type, so the text "1003" does not find the numeric id 1003 and the result is empty.
    EXPECT_EQ(common::getRewardRow("coin")->at("id"), 1002);
    EXPECT_EQ(common::getRewardRow(1003, "id")->at("key"), "reiki");
    EXPECT_FALSE(common::getRewardRow("1003", "id").has_value());
}

// "name/type/value/lock" per entry.
std::vector<std::string> attrs(const Json& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) {
        // A missing lock is written as "-", which keeps it apart from a lock whose value is 0 or
        // null.
        out.push_back(e["name"].get<std::string>() + "/" + e["type"].dump() + "/" + e["value"].dump() + "/" +
                      (e.contains("lock") ? e["lock"].dump() : "-"));
    }
    return out;
}

TEST_F(Common, AttributeStrings) {
    struct Case {
        Json text;
        Summary entries;
    };
    // The first field picks the attribute row and the number of fields decides how the rest is
    // read. Two fields mean an additive value, so 3:150 is hp, type 1, 150. Three or four are
    // type, value and an optional lock, so 3:2:0.1:20 is hp, type 2, 0.1, lock 20. With one field
    // or five, type and value both fall back to 0. Empty and null text give no entries.
    const Case cases[] = {
        {"3:150", {"hp/1/150/-"}},
        {"3:2:0.1:20", {"hp/2/0.1/20"}},
        {"1:2:0.1", {"atk/2/0.1/-"}},
        {"1", {"atk/0/0/-"}},
        {"1:1:2:3:4", {"atk/0/0/-"}},
        {"1:120#2:80#", {"atk/1/120/-", "def/1/80/-"}},
        {"", {}},
        {nullptr, {}},
        {3, {"hp/0/0/-"}},
    };
    for (const auto& c : cases) EXPECT_EQ(attrs(common::parseAttrStr(c.text)), c.entries) << c.text;

    EXPECT_EQ(common::parseAttrStr("3:150")[0]["display_name"], "生命");
    // This variant turns the multiplying values into percent text, 0.2 into "20%", so its result
    // suits display and can no longer be summed.
    const Json shown = common::parseAttrStrWithHF("3:150#1:2:0.2#2:0.05");
    EXPECT_EQ(shown[0]["value"], 150);  // an additive bonus stays a number
    EXPECT_EQ(shown[1]["value"], "20%");
    EXPECT_EQ(shown[2]["value"], "5%");
    // A list of strings comes back as one flat list of entries, in the order of the strings.
    EXPECT_EQ(attrs(common::parseAttrStrList(Json{"1:120", "2:2:0.5"})), (Summary{"atk/1/120/-", "def/2/0.5/-"}));
    EXPECT_EQ(common::getAttrName("hp"), "生命");
    // An unknown name gives null here, while an unknown attribute id in a string, as in 99:1
    // below, throws.
    EXPECT_TRUE(common::getAttrName("nothing").is_null());

    EXPECT_EQ(errorOf([] { common::parseAttrStr("99:1"); }), "attr row not found: 99");
    EXPECT_THAT(errorOf([] { common::parseAttrStr("x:1"); }), HasSubstr("not a number"));
}

TEST_F(Common, AttributeSumsByKind) {
    // Additive entries sum to 120 + 30 = 150 for atk, multiplying ones to 0.25 + 0.5 = 0.75. The
    // explicit type in 3:1:500 counts as additive, just like the short form. An attribute with no
    // entry of a kind is left out of that sum, so hp is missing from the second result. Quarters
    // and halves are exact in binary, which allows the plain equality.
    const Json entries = common::parseAttrStr("1:120#1:30#1:2:0.25#1:2:0.5#3:1:500");
    EXPECT_EQ(common::getAttrsUpInfo(entries), (Json{{"atk", 150}, {"hp", 500}}));
    EXPECT_EQ(common::getAttrsMultInfo(entries), (Json{{"atk", 0.75}}));
}

TEST_F(Common, CalcAttrAddTakesOnlyMultiplyingEntries) {
    Json entries = common::parseAttrStr("1:2:0.25#3:2:0.5#1:50");
    // The list is changed in place: 0.25 + 0.5 makes 0.75 on the multiplying atk entry, while the
    // additive atk entry of 50 keeps its value although it names the same attribute.
    common::calcAttrAdd(entries, "1:2:0.5");
    EXPECT_EQ(attrs(entries), (Summary{"atk/2/0.75/-", "hp/2/0.5/-", "atk/1/50/-"}));

    // The forbidden entry stands second, behind a valid one for hp. An unchanged list therefore
    // shows that the whole string is checked before the first value is added.
    const Json before = entries;
    EXPECT_EQ(errorOf([&] { common::calcAttrAdd(entries, "3:2:0.5#1:5"); }), "only type == 2:3:2:0.5#1:5");
    EXPECT_EQ(entries, before);  // refused whole
}

TEST_F(Common, ListTexts) {
    using Pieces = std::vector<std::string>;
    // An empty piece at the end is dropped, but one at the start is kept, so positions counted
    // from the front stay right.
    EXPECT_EQ(common::splitList("a,b,", ","), (Pieces{"a", "b"}));
    EXPECT_EQ(common::splitList(",a", ","), (Pieces{"", "a"}));
    EXPECT_EQ(common::splitList("", ","), Pieces{});
    // The separator text lists alternatives. With "$|#" the input is cut at $, at # and also at |
    // itself.
    EXPECT_EQ(common::splitList("1$2|3#4", "$|#"), (Pieces{"1", "2", "3", "4"}));

    using Numbers = std::vector<double>;
    // Blanks around a number are ignored and one trailing separator is allowed. A bare number
    // becomes a list of one, and null or empty text an empty list.
    EXPECT_EQ(common::string2NumberList("1, 2 ,3", ","), (Numbers{1, 2, 3}));
    EXPECT_EQ(common::string2NumberList("1:2.5:", ":"), (Numbers{1, 2.5}));
    EXPECT_EQ(common::string2NumberList("", ":"), Numbers{});
    EXPECT_EQ(common::string2NumberList(nullptr, ":"), Numbers{});
    EXPECT_EQ(common::string2NumberList(5, ":"), Numbers{5});
    // An empty piece between two numbers is an error, unlike the one after a trailing separator,
    // because skipping it would shift the later values.
    EXPECT_THAT(errorOf([] { common::string2NumberList("1::2", ":"); }), HasSubstr("not a number"));
}

TEST_F(Common, ConfigIdKindsAtTheZoneEdges) {
    struct Case {
        Json id;
        const char* type;
        const char* icon;
        const char* sub;  // "" = no sub-kind
    };
    // Zones include both of their ends, so the cases sit on the first and last id of a zone and on
    // neighbours outside it. Ids may be numbers or digits in text; other text and null fall into
    // "none" without an error. Kind and icon are decided separately: 299999 is still equip but has
    // no icon kind.
    const Case cases[] = {
        {200000, "equip", "weapon", ""},
        {"200001", "equip", "weapon", ""},
        {209999, "equip", "weapon", ""},
        {210000, "equip", "clothe", ""},
        {220000, "equip", "hat", ""},
        {239999, "equip", "necklace", ""},
        {240000, "equip", "stuff", ""},
        {299999, "equip", "none", ""},
        {199999, "none", "none", ""},
        {300000, "treasure", "treasure", "talisman"},
        {349999, "treasure", "treasure", "talisman"},
        {350000, "treasure", "treasure", "steed"},
        {399999, "treasure", "treasure", "steed"},
        {400000, "none", "none", ""},
        {180000, "mercenary", "mercenary", ""},
        {189999, "mercenary", "mercenary", ""},
        {190001, "none", "none", ""},
        {110000, "nature", "nature", ""},
        {179999, "nature", "nature", ""},
        {1400000, "equip_fragment", "equip_fragment", ""},
        {1429999, "equip_fragment", "equip_fragment", ""},
        {1430000, "treasure_fragment", "treasure_fragment", ""},
        {1459999, "treasure_fragment", "treasure_fragment", ""},
        {15180000, "mercenary_fragment", "mercenary_fragment", ""},
        {15189999, "mercenary_fragment", "mercenary_fragment", ""},
        {1002, "none", "none", ""},
        {"abc", "none", "none", ""},
        {nullptr, "none", "none", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(common::getTypeByConfigId(c.id), c.type) << c.id;
        // The sub-kind is optional and set only for treasures, which split at 350000 into talisman
        // and steed. value_or("") lets the case list write its absence as an empty string.
        const auto icon = common::getIconTypeByConfigId(c.id);
        EXPECT_EQ(icon.kind, c.icon) << c.id;
        EXPECT_EQ(icon.sub.value_or(""), c.sub) << c.id;
    }
}

TEST_F(Common, BitsOfNumbers) {
    struct Case {
        std::int64_t number;
        int bit;
        int expected;
    };
    // 34 is 100010 in binary, so bits 1 and 5 are set. Shifting a 64-bit value by 64 or more, or
    // by a negative amount, is undefined in C++, so the helper has to settle those cases itself:
    // bit 70 repeats the sign, giving 1 for -1 and 0 for 5, and a negative position gives 0.
    const Case cases[] = {
        {34, 1, 1},  {34, 0, 0}, {34, 5, 1}, {34, 2, 0}, {0, 0, 0}, {std::int64_t{1} << 62, 62, 1},
        {-1, 70, 1}, {5, 70, 0}, {5, -1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(common::getBitOfNumber(c.number, c.bit), c.expected) << c.number << " " << c.bit;
}

TEST_F(Common, EnhanceCostLists) {
    EXPECT_EQ(common::getStrongUpConsume(2, 3, "weapon"), 280);
    EXPECT_EQ(common::getStrongUpConsume(3, 5, "treasure"), 1600);
    // A price that is not listed is infinity and not 0, so a comparison with the player's money
    // can never find it affordable. A missing level row is treated differently and throws.
    EXPECT_TRUE(std::isinf(common::getStrongUpConsume(1, 1, "treasure")));  // quality not listed
    EXPECT_TRUE(std::isinf(common::getStrongUpConsume(1, 1, "pet")));       // no such column
    EXPECT_EQ(errorOf([] { common::getStrongUpConsume(999, 1, "weapon"); }), "table strong: no row for lv 999");
}

TEST_F(Common, ItemSources) {
    const Json sources = common::getNatureSourceById(110011);
    // Stops the test here when the size is wrong, since the lines below index up to the third
    // source.
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(
        sources[0],
        (Json{{"chapter_id", 1}, {"chapter_name", "黄巾之乱"}, {"level_sequence", 1}, {"level_name", "颍川之战"}}));
    EXPECT_EQ(sources[1]["level_name"], "广宗之战");
    EXPECT_EQ(sources[2]["chapter_name"], "讨伐董卓");
    EXPECT_EQ(sources[2]["level_name"], "汜水关");
    // Null covers both an item without sources and an id without a row, so a caller cannot tell
    // the two apart from the result.
    EXPECT_TRUE(common::getNatureSourceById(170001).is_null());  // no source
    EXPECT_TRUE(common::getNatureSourceById(1).is_null());       // no row
}

// --- the rules that ask the record stores -----------------------------------------------------

struct FakeBag {
    // The hooks report count as the records held and size as the capacity; a test sets whichever
    // of them its rule reads.
    std::size_t count = 0;
    double size = 100;
};

class CommonModels : public Common {
protected:
    void SetUp() override {
        // Overriding SetUp replaces the base version, so the call has to be written out or the
        // tables would not be loaded.
        Common::SetUp();
        add("equip", "EquipModels", equip);
        // The registry kind and the store name differ here: config ids of kind mercenary are
        // served by GuardModels.
        add("mercenary", "GuardModels", guard);
        add("treasure", "TreasureModels", treasure);
        add("nature", "NatureModels", nature);
    }
    // The hooks hold references to members of this fixture. gtest builds a new fixture for each
    // test, so a hook left registered would refer to a destroyed object.
    void TearDown() override {
        for (const char* kind : {"equip", "mercenary", "treasure", "nature"}) qz::ModelRegistry::unregisterKind(kind);
    }
    void add(const std::string& kind, const std::string& name, FakeBag& bag) {
        qz::ModelHooks hooks;
        hooks.className = name;
        // Capturing by reference makes the hook read the current field, so a change made after
        // registration counts at once.
        hooks.count = [&bag] { return bag.count; };
        hooks.bagSize = [&bag] { return bag.size; };
        // Logs what it was asked for and returns a record that holds nothing but the id. Any
        // further field a test finds on the record was therefore set by the code that called the
        // hook.
        hooks.makeShowRecord = [this](const Json& item, const std::string& display) {
            made.push_back({item, display});
            auto record = std::make_shared<qz::Record>();
            record->set("id", item["id"]);
            return record;
        };
        qz::ModelRegistry::registerKind(kind, std::move(hooks));
    }

    FakeBag equip, guard, treasure, nature;
    std::vector<std::pair<Json, std::string>> made;
};

TEST_F(CommonModels, BagIsFullReportsTheFirstFullBag) {
    struct Case {
        std::size_t equip, guard, treasure;
        bool full;
        const char* message;
    };
    // A bag is full when its count reaches its size, here 100: 99 passes, 100 and 101 do not.
    // Equipment is asked first, then guards, then treasures, and only the first full one is
    // reported.
    const Case cases[] = {
        {0, 0, 0, false, ""},
        {99, 99, 99, false, ""},
        {100, 0, 100, true, "装备背包已满！"},  // equipment before treasures
        {0, 100, 100, true, "守护背包已满！"},
        {0, 0, 101, true, "宝物背包已满！"},
    };
    for (const auto& c : cases) {
        equip.count = c.equip;
        guard.count = c.guard;
        treasure.count = c.treasure;
        EXPECT_EQ(common::bagIsFull(), std::make_pair(c.full, std::string(c.message)))
            << c.equip << c.guard << c.treasure;
    }
}

// The equip price rises by 5 for each slot beyond the initial 60: size 60 costs 50, 70 costs 50 +
// 10 * 5 = 100 and 195 costs 50 + 135 * 5 = 725. From the maximum upward the result holds err in
// place of money, so a caller has to look for err first. An unknown bag name throws instead.
TEST_F(CommonModels, BagExpansionPrice) {
    struct Case {
        const char* bag;
        FakeBag* store;
        double size;
        Json expected;
    };
    // equip row: initSize 60, maxNum 200, lossMoney 10, addMoney 5; guard row 7: initSize 50, maxNum 150.
    const Case cases[] = {
        {"equip", &equip, 60, {{"money", 50}, {"bag_type", 1}}},
        {"equip", &equip, 70, {{"money", 100}, {"bag_type", 1}}},
        {"equip", &equip, 195, {{"money", 725}, {"bag_type", 1}}},
        {"equip", &equip, 200, {{"err", "背包容量已达最大。"}}},
        {"equip", &equip, 205, {{"err", "背包容量已达最大。"}}},
        {"guard", &guard, 50, {{"money", 50}, {"bag_type", 7}}},
        {"treasure", &treasure, 150, {{"err", "背包容量已达最大。"}}},
        {"nature", &nature, 100, {{"money", 100}, {"bag_type", 3}}},
    };
    for (const auto& c : cases) {
        c.store->size = c.size;
        EXPECT_EQ(common::getExpandInfoByBagType(c.bag), c.expected) << c.bag << " " << c.size;
    }
    EXPECT_EQ(errorOf([] { common::getExpandInfoByBagType("pet"); }), "unknown bag kind: pet");
}

TEST_F(CommonModels, ModelsByConfigId) {
    EXPECT_EQ(common::getModelsByConfigId(200001)->className, "EquipModels");
    EXPECT_EQ(common::getModelsByConfigId("180101")->className, "GuardModels");
    // An id outside the known zones gives a null pointer. An id whose zone is known but whose kind
    // nobody registered throws, as the fragment below does.
    EXPECT_EQ(common::getModelsByConfigId(1002), nullptr);
    EXPECT_EQ(errorOf([] { common::getModelsByConfigId(15180101); }),
              "no model registered for kind: mercenary_fragment");
}

TEST_F(CommonModels, DisplayRecordsOfRewardItems) {
    // One item per path: equipment, mercenary, treasure, currency and fragment, at the indexes 0
    // to 4 used below.
    const Json items = common::parseRewardItems("200001:1#1014:180101#300001:1#1002:5#15180101:2");

    auto info = common::getShowTypeInfoOfReward(items[0]);
    EXPECT_EQ(info.type, "weapon");
    ASSERT_NE(info.record, nullptr);
    // The fake record came back with only an id, so this type was added after the hook returned.
    EXPECT_EQ(info.record->field("type"), "weapon");
    EXPECT_EQ(info.record->field("id"), 200001);
    ASSERT_EQ(made.size(), 1u);
    // The item handed to the store also carries the id under the foreign key of that store:
    // baseOutfit.id for equipment, baseMercenary.id for a mercenary.
    EXPECT_EQ(made[0].first["baseOutfit.id"], 200001);
    EXPECT_EQ(made[0].first["type"], 5);  // the row's own slot type is left to the store
    EXPECT_EQ(made[0].second, "weapon");

    info = common::getShowTypeInfoOfReward(items[1]);
    EXPECT_EQ(info.type, "mercenary");
    EXPECT_EQ(made.back().first["baseMercenary.id"], 180101);

    info = common::getShowTypeInfoOfReward(items[2]);
    EXPECT_EQ(made.back().second, "treasure");
    EXPECT_EQ(info.record->field("type"), "treasure");
    EXPECT_EQ(made.size(), 3u);

    // No store serves a currency, nor (here) a fragment: the plain item, of type "none".
    for (int i : {3, 4}) {
        info = common::getShowTypeInfoOfReward(items[i]);
        EXPECT_EQ(info.type, "none");
        EXPECT_EQ(info.item["type"], "none");
        EXPECT_EQ(info.item["id"], items[i]["id"]);
        EXPECT_EQ(info.record, nullptr);
    }
    // Still three, so neither the currency nor the fragment reached a hook.
    EXPECT_EQ(made.size(), 3u);
}

// Hooks with a name and nothing else: enough to tell two registrations apart, and to see what
// happens when a caller needs a hook that is not there.
qz::ModelHooks named(const std::string& className) {
    qz::ModelHooks hooks;
    hooks.className = className;
    return hooks;
}

// Runs without the fixture and expects no equip registration at the start, which holds only
// because CommonModels removes its own in TearDown.
TEST(ModelRegistry, RegistrationsReplaceAndUnregister) {
    EXPECT_EQ(qz::ModelRegistry::find("equip"), nullptr);
    EXPECT_EQ(errorOf([] { qz::ModelRegistry::get("equip"); }), "no model registered for kind: equip");
    qz::ModelRegistry::registerKind("equip", named("A"));
    qz::ModelRegistry::registerKind("equip", named("B"));
    EXPECT_EQ(qz::ModelRegistry::get("equip").className, "B");
    qz::ModelRegistry::unregisterKind("equip");
    EXPECT_EQ(qz::ModelRegistry::find("equip"), nullptr);
}

TEST_F(CommonModels, StoresWithoutBagHooksAreNamed) {
    // Takes the place of the fixture's equip hooks. bagIsFull asks equipment first, so the error
    // names this store before the other bags matter.
    qz::ModelRegistry::registerKind("equip", named("EquipModels"));
    EXPECT_EQ(errorOf([] { common::bagIsFull(); }), "EquipModels lends no record count");
    // TearDown will unregister equip once more, so removing a kind that is already gone has to be
    // accepted.
    qz::ModelRegistry::unregisterKind("equip");
    EXPECT_EQ(errorOf([] { common::bagIsFull(); }), "no model registered for kind: equip");
}

}  // namespace
