/*
 * Runs the three helper calls against a two-group schema written inline. getMeta turns a
 * "GROUP.event" name into ids and an identifier, makeIn turns named arguments into an outgoing
 * array, and parseOut turns an incoming array back into a named record. Both directions share the
 * shape [group id, event id, values], where a value is known only by its position in the layout.
 * The cases therefore concentrate on order, on absent values and on number types.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/ServiceHelper.h"

namespace {

using qz::Json;
namespace helper = qz::ServiceHelper;

// A small schema of its own, so the cases show the rules and not the shipped layouts.
std::shared_ptr<const qz::ServiceMeta> schema() {
    // Parsed on the first call and kept by the static, so later calls share one schema. The dot in
    // "baseOutfit.id" is part of a plain key; parseOut must not build a nested object from it.
    static const auto meta = qz::ServiceMeta::fromJson(Json::parse(R"({
      "BAG": {"id": 4,
        "openBag": {"id": 0,
          "ins": [{"name": "bagType", "vtype": "int"}, {"name": "ids", "vtype": "long[]"}, {"name": "note", "vtype": "String"}],
          "outs": [{"name": "message", "vtype": "int"},
                   {"name": "size", "vtype": "int"},
                   {"name": "outfitList", "vtype": "Object[]", "meta": [
                      {"name": "id", "vtype": "long"},
                      {"name": "baseOutfit.id", "vtype": "int"},
                      {"name": "bound", "vtype": "boolean"},
                      {"name": "parts", "vtype": "Object[]", "meta": [{"name": "n", "vtype": "int"}, {"name": "s", "vtype": "String"}]}]},
                   {"name": "title", "vtype": "String"}]}},
      "ROLE": {"id": 2, "callFromServer101": {"id": 101, "outs": [{"name": "roleCoin", "vtype": "long"}]}}
    })"));
    return meta;
}

TEST(ServiceHelper, GetMetaNamesTheIdsAndTheIdentifier) {
    // The result points into the schema. The static in schema() keeps that alive after the
    // temporary pointer here is gone. Spaces around the name are dropped, and ids 4 and 0 joined
    // by two underscores give "4__0".
    const auto info = helper::getMeta("  BAG.openBag ", *schema());
    EXPECT_EQ(info.group->id, 4);
    EXPECT_EQ(info.event->id, 0);
    EXPECT_EQ(info.event_identifier, "4__0");
    EXPECT_EQ(helper::getMeta("ROLE.callFromServer101", *schema()).event_identifier, "2__101");
}

TEST(ServiceHelper, GetMetaRefusesMalformedAndUnknownNames) {
    const std::string malformed = "service name must like this \"LOGIN.userLoginFromGameClient\" !";
    // No dot, two dots, an empty name and a lost dot share one message: the shape is judged before
    // any lookup.
    for (const char* name : {"BAG", "BAG.openBag.x", "", "BAGopenBag"}) {
        try {
            helper::getMeta(name, *schema());
            ADD_FAILURE() << name;
        } catch (const qz::Error& e) {
            EXPECT_EQ(e.what(), malformed) << name;
        }
    }
    // These names are well formed, so the lookup itself must fail: first on the group, then on an
    // event that a known group does not have.
    EXPECT_THROW(helper::getMeta("SHOP.openBag", *schema()), qz::Error);
    EXPECT_THROW(helper::getMeta("BAG.closeBag", *schema()), qz::Error);
}

TEST(ServiceHelper, MakeInTakesTheNamedValuesInLayoutOrderAndSkipsAbsentOnes) {
    struct Case {
        const char* what;
        Json args;
        Json values;
    };
    // Skipped values leave no gap. With only bagType and note given, note goes out at position 1
    // although its layout position is 2.
    const std::vector<Case> cases = {
        {"all present, record order does not matter",
         {{"note", "x"}, {"ids", {7, 8}}, {"bagType", 1}},
         {1, {7, 8}, "x"}},
        {"an absent value moves the later ones up", {{"bagType", 1}, {"note", "x"}}, {1, "x"}},
        {"null counts as absent", {{"bagType", nullptr}, {"ids", Json::array()}}, {Json::array()}},
        {"fields outside the layout never go out", {{"bagType", 3}, {"no_loading", true}}, {3}},
        {"a whole double of an int field becomes an integer", {{"bagType", 2.0}}, {2}},
        {"an empty record sends no values", Json::object(), Json::array()},
    };
    for (const auto& c : cases) {
        const Json in = helper::makeIn("BAG.openBag", c.args, *schema());
        EXPECT_EQ(in, Json::array({4, 0, c.values})) << c.what;
    }
    // Json compares 2 and 2.0 as equal, so the loop above would also pass for a double; only this
    // check pins the integer type.
    EXPECT_TRUE(helper::makeIn("BAG.openBag", {{"bagType", 2.0}}, *schema())[2][0].is_number_integer());
}

TEST(ServiceHelper, ParseOutNamesNestedValuesAndLeavesNullAndFalseAbsent) {
    // By position: 1 is message, null leaves size out, the list is outfitList and false leaves
    // title out. The text after the values is a fourth top-level element and is not read.
    const Json array = Json::parse(R"([4, 0,
        [1, null, [[900000000000, 11, false, [[1, "a"], [null, false]]],
                   [5, null, true, null]],
         false],
        "ignored"])");
    const Json out = helper::parseOut(array, *schema());
    EXPECT_EQ(out["event_identifier"], "4__0");
    EXPECT_EQ(out["service_event"], "BAG.openBag");
    // The part [null, false] becomes an empty record and is not dropped, so list elements keep
    // their count and order.
    const Json expected = Json::parse(R"({"message": 1, "outfitList": [
        {"id": 900000000000, "baseOutfit.id": 11, "parts": [{"n": 1, "s": "a"}, {}]},
        {"id": 5, "bound": true}]})");
    EXPECT_EQ(out["data"], expected);
}

TEST(ServiceHelper, ParseOutMakesWholeNumbersOfIntAndLongFieldsIntegers) {
    // A "long" beyond the 29-bit AMF3 integer travels as a double.
    const Json out = helper::parseOut(Json::array({2, 101, {1.0e12}}), *schema());
    // The type is checked first because get<long long> would convert a double as well.
    EXPECT_TRUE(out["data"]["roleCoin"].is_number_integer());
    EXPECT_EQ(out["data"]["roleCoin"].get<long long>(), 1000000000000LL);
    // Ids may arrive as doubles too: 2.0 and 101.0 still find the event and print without a
    // fraction. An empty value list is accepted.
    EXPECT_EQ(helper::parseOut(Json::array({2.0, 101.0, Json::array()}), *schema())["event_identifier"], "2__101");
}

TEST(ServiceHelper, ParseOutRefusesWhatItCannotRead) {
    struct Case {
        Json array;
        std::string message;
    };
    // An unknown group and an unknown event share a message that prints the ids as received, even
    // a text. "index=3" counts from one and means the values. In the last two cases the third
    // value is outfitList: 3 is no list at all, while [4] is a list whose element is not one.
    const std::vector<Case> cases = {
        {Json::array({4, 0}), "socket receive's table length tooooo small"},
        {Json::object(), "socket receive's table length tooooo small"},
        {Json::array({9, 0, Json::array()}), "ServiceMeta not found!  service_id:9,event_id:0"},
        {Json::array({4, 7, Json::array()}), "ServiceMeta not found!  service_id:4,event_id:7"},
        {Json::array({"x", -1, Json::array()}), "ServiceMeta not found!  service_id:x,event_id:-1"},
        {Json::array({4, 0, nullptr}), "socket receive's table not obj in the index=3!"},
        {Json::array({4, 0, 17}), "socket receive's table not obj in the index=3!"},
        {Json::array({4, 0, {1, 2, 3}}), "reply field \"outfitList\" (Object[]) is not an array"},
        {Json::array({4, 0, {1, 2, {4}}}), "an element of reply field \"outfitList\" is not an array"},
    };
    for (const auto& c : cases) {
        try {
            helper::parseOut(c.array, *schema());
            ADD_FAILURE() << c.array.dump();
        } catch (const qz::Error& e) {
            EXPECT_EQ(e.what(), c.message) << c.array.dump();
        }
    }
}

}  // namespace
