/*
 * Checks the shipped protocol schema and the rules that ServiceMeta applies when it loads one. The
 * first two tests load the default file and compare it with names written out here: the service
 * table for coverage and distinct identifiers, the LOGIN group field by field. The later tests
 * start from a small valid document, break one thing at a time and expect an error that says where
 * the fault is. The paths are relative, so the tests depend on the working directory.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "net/ServiceHelper.h"
#include "net/ServiceMeta.h"

namespace {

using qz::Json;
using qz::ServiceMeta;

// The services the client sends and the pushes it hears, group by group.
const std::vector<std::pair<std::string, std::vector<std::string>>> kServices = {
    {"LOGIN", {"userLoginFromGameClient", "userReLoginFromGameClient", "heart", "callFromServer100"}},
    {"ANIMAL", {"callFromServer100", "compoundAnimal", "openAnimalUI", "setStatus", "upLevel", "upRealm"}},
    {"ARENA", {"challengeRole", "enter", "exchangeNature"}},
    {"ASTROLOGY", {"astrology", "getRewardList", "getStartList", "openAstrology", "receiveReward"}},
    {"BAG", {"batchSellOutfit", "moneyExtend", "openBag", "useOutfit"}},
    {"CHAT", {"callFromServer100", "callFromServer101", "getWhisperHistory", "sendMessage"}},
    {"EMAIL",
     {"callFromServer100", "deleteEmail", "deleteSendEmail", "getAllEmails", "getAllFromEmails", "getEmailRewards",
      "sendEmailByRoleId", "viewEmails"}},
    {"EXPLORE", {"explore", "getExploreNpc", "openExplore"}},
    {"FIGHT", {"callFromServer100", "callFromServer101"}},
    {"INSTANCE",
     {"clearRaidCD", "extractReward", "fightNpc", "getInstanceAward", "getInstanceEvent", "getInstanceInfo",
      "getPhysical", "getPower", "raid", "reducePhysical", "resetFightCount", "triggerEvent"}},
    {"MALL", {"buyMysticalShopOutfit", "buyShopOutfit", "getRandomShopList", "openMysticalShop", "openShopUI"}},
    {"MERCENARY",
     {"callFromServer100", "compoundMercenary", "openCollect", "openDestiny", "openMercenaryUI", "openRecruitUI",
      "recruit", "setPosition", "upDestiny", "upLevel", "upRealm"}},
    {"OUTFIT", {"callFromServer101", "compound", "polish", "savePolishRecord", "strong", "unloadEquipment"}},
    {"PROSTRATE", {"prostrate", "prostrateUI", "repair"}},
    {"REFINING", {"reborn", "refinery"}},
    {"ROLE",
     {"callFromServer101", "callFromServer102", "callFromServer104", "callFromServer106", "createUserRole",
      "getAdminMessage", "getLevelAward", "getLoginAward", "getOnlineAward", "getUserRole", "openAwardUI", "openRoleUI",
      "roleEnterGame", "saveRoleStep", "sign"}},
    {"TASK", {"callFromServer100", "getDailyTaskAward", "getRoleDailyTask"}},
    {"TREASURE",
     {"buyTreasureBox", "callFromServer100", "callFromServer101", "compound", "fight", "lootTreasure",
      "openLootTreasure", "openTreasureBox", "openTreasureBoxUI", "refineTreasure", "strongTreasure", "unloadTreasure",
      "userAvoid"}},
    {"VIP", {"callFromServer100", "getFirstPayGift", "openVip", "useGiftCode", "viewFirstPayGift"}},
    {"WORLDBOSS",
     {"callFromServer103", "changeWorldBossStatus", "closeActivityScene", "coinAddition", "fightWorldBoss",
      "moneyAddition", "moneyRevive", "openActivityScene", "openAutoFight", "refreshData", "refreshWorldBossData",
      "revive", "serachStatus"}},
};

// Keeps the layout's order, so comparing the result with a list checks the order of the fields as
// well as their names.
std::vector<std::string> names(const qz::Layout& layout) {
    std::vector<std::string> out;
    for (const auto& field : layout) out.push_back(field.name);
    return out;
}

// The check runs one way: each service in the table must be in the schema, but a schema event that
// the table lacks goes unnoticed. A service added to the client needs its name in the table to be
// covered.
TEST(ProtocolSchema, HoldsEveryServiceOfTheClientWithDistinctIds) {
    const auto schema = ServiceMeta::load(ServiceMeta::DEFAULT_PATH);
    // One set for all groups. The identifier includes the group id, so callFromServer100 may
    // appear in many groups without a clash as long as the group ids differ.
    std::set<std::string> identifiers;
    for (const auto& [group, events] : kServices) {
        for (const auto& event : events) {
            const std::string name = group + "." + event;
            qz::ServiceInfo info;
            // This has to end the test on failure, because info.event is followed below and is
            // only usable after a successful lookup.
            ASSERT_NO_THROW(info = qz::ServiceHelper::getMeta(name, *schema)) << name;
            // insert() reports false in second when the identifier is already in the set, so a
            // repeated pair of group id and event id fails at the later name.
            EXPECT_TRUE(identifiers.insert(info.event_identifier).second) << name;
            // A push named callFromServer<n> carries the number n as its event id.
            const bool push = event.rfind("callFromServer", 0) == 0;
            // Pushes are held to their number, other services to their first reply field. The two
            // WORLDBOSS names excluded below are checked for neither, only for being found and
            // distinct.
            if (push) {
                // The prefix is 14 characters long, so callFromServer100 leaves "100", which must
                // equal the event id.
                EXPECT_EQ(std::to_string(info.event->id), event.substr(14));
            } else if (event != "changeWorldBossStatus" && event != "refreshWorldBossData") {
                // Requests answer with `message` first; the session reads it from every reply.
                ASSERT_FALSE(info.event->outs.empty()) << name;
                // Reading outs[0] is valid only because the assertion before it has ruled out an
                // empty layout.
                EXPECT_EQ(info.event->outs[0].name, "message") << name;
            }
        }
    }
    // The developer command's id must stay free in the shipped file. fromJson also refuses a group
    // that claims it, as a case further down shows.
    EXPECT_EQ(schema->groupById(ServiceMeta::DEVELOPER_SERVICE_ID), nullptr);
}

// Values travel without names, so a field moved in the schema would put values under the wrong
// names without any error. That is why whole name lists are compared here, in order.
TEST(ProtocolSchema, LoginGroupIsLaidOutAsTheServerSpeaksIt) {
    const auto schema = ServiceMeta::load(ServiceMeta::DEFAULT_PATH);
    const auto login = qz::ServiceHelper::getMeta("LOGIN.userLoginFromGameClient", *schema);
    EXPECT_EQ(login.event_identifier, "1__0");
    EXPECT_EQ(names(login.event->ins), (std::vector<std::string>{"sessionId"}));
    EXPECT_EQ(names(login.event->outs),
              (std::vector<std::string>{"message", "name", "roleList", "isAdult", "vipLv", "mainUrl", "vipExp"}));
    // outs[2] is roleList, the third reply field. Its meta lays out one role record, and a field
    // inserted anywhere but at the end shifts the ones after it.
    EXPECT_EQ(names(login.event->outs[2].meta), (std::vector<std::string>{"name",
                                                                          "coin",
                                                                          "baseMercenaryRoleId",
                                                                          "avatar",
                                                                          "level",
                                                                          "id",
                                                                          "exp",
                                                                          "physical",
                                                                          "power",
                                                                          "userMoney",
                                                                          "destinyLv",
                                                                          "hunyu",
                                                                          "reiki",
                                                                          "eliteSurplusTime",
                                                                          "godSurplusTime",
                                                                          "rookieId",
                                                                          "loginNum",
                                                                          "loginAwardStatus",
                                                                          "levelAwardStatus",
                                                                          "surplusTime",
                                                                          "onlineNum",
                                                                          "chatNum",
                                                                          "maxPhysical",
                                                                          "maxPower",
                                                                          "silenceSurplusTime",
                                                                          "animalCoin",
                                                                          "prestige"}));
    // meta[1] is coin. With the type "long", a whole amount that arrives as a double is turned
    // back into an integer by parseOut.
    EXPECT_EQ(login.event->outs[2].meta[1].vtype, "long");
    // The list has 27 names, so the last one, prestige, sits at index 26. The shipped layout must
    // agree with that count.
    EXPECT_EQ(login.event->outs[2].meta[26].index, 26);
    EXPECT_EQ(qz::ServiceHelper::getMeta("LOGIN.userReLoginFromGameClient", *schema).event_identifier, "1__1");
    EXPECT_EQ(qz::ServiceHelper::getMeta("LOGIN.heart", *schema).event_identifier, "1__2");
    // A push is something the client only hears, so its request layout is empty while its reply
    // layout is filled.
    const auto other = qz::ServiceHelper::getMeta("LOGIN.callFromServer100", *schema);
    EXPECT_EQ(other.event_identifier, "1__100");
    EXPECT_TRUE(other.event->ins.empty());
    EXPECT_EQ(names(other.event->outs), (std::vector<std::string>{"message", "type"}));
}

TEST(ServiceMeta, RefusesABadSchemaNamingWhereItIsWrong) {
    // The smallest document that gives the cases something to break: a group, an event, a plain
    // field in ins, and an Object[] field in outs with a nested layout. The fields carry no
    // "index", which shows that it is optional.
    const Json good = {
        {"BAG",
         {{"id", 4},
          {"openBag",
           {{"id", 0},
            {"ins", {{{"name", "bagType"}, {"vtype", "int"}}}},
            {"outs",
             {{{"name", "items"}, {"vtype", "Object[]"}, {"meta", {{{"name", "id"}, {"vtype", "long"}}}}}}}}}}}};
    // If the untouched document were refused, the cases below could fail for a reason other than
    // their own change, so the test stops here.
    ASSERT_NO_THROW(ServiceMeta::fromJson(good));
    struct Case {
        const char* what;
        // Applied to a fresh copy of the valid document; it should break one rule only, because
        // the loader reports a single error.
        std::function<void(Json&)> spoil;
        const char* message;
    };
    // The expected texts give the path to the fault: the group, then the event, then ins or outs,
    // then the field. A nested field adds its parent, as in "outs.items". A field whose name is
    // unusable is given by position, as in "ins[0]". Even an empty "meta" is refused on a plain
    // field, and an "index" of 2 on the first field is refused because its position is 0.
    const std::vector<Case> cases = {
        {"group id missing", [](Json& d) { d["BAG"].erase("id"); }, "group BAG: \"id\" is missing"},
        {"group id of the developer command", [](Json& d) { d["BAG"]["id"] = 3; },
         "group BAG: id 3 is the developer command's"},
        {"negative event id", [](Json& d) { d["BAG"]["openBag"]["id"] = -1; }, "BAG.openBag: \"id\" is out of range"},
        {"event not an object", [](Json& d) { d["BAG"]["openBag"] = 5; }, "BAG.openBag: an event must be an object"},
        {"unknown vtype", [](Json& d) { d["BAG"]["openBag"]["ins"][0]["vtype"] = "integer"; },
         "BAG.openBag ins field \"bagType\": unknown vtype \"integer\""},
        {"field without name", [](Json& d) { d["BAG"]["openBag"]["ins"][0]["name"] = ""; },
         "BAG.openBag ins[0]: \"name\" must be a non-empty text"},
        {"Object[] without meta", [](Json& d) { d["BAG"]["openBag"]["outs"][0].erase("meta"); },
         "BAG.openBag outs field \"items\": an Object[] field needs a \"meta\" layout"},
        {"meta on a plain field", [](Json& d) { d["BAG"]["openBag"]["ins"][0]["meta"] = Json::array(); },
         "BAG.openBag ins field \"bagType\": only an Object[] field has a \"meta\" layout"},
        {"wrong index", [](Json& d) { d["BAG"]["openBag"]["ins"][0]["index"] = 2; },
         "BAG.openBag ins field \"bagType\": \"index\" must be its position 0"},
        {"nested field wrong", [](Json& d) { d["BAG"]["openBag"]["outs"][0]["meta"][0]["vtype"] = 7; },
         "BAG.openBag outs.items field \"id\": \"vtype\" must be a text"},
        {"layout not a list", [](Json& d) { d["BAG"]["openBag"]["outs"] = "x"; },
         "BAG.openBag outs: a layout must be a list"},
        {"unknown key", [](Json& d) { d["BAG"]["openBag"]["extra"] = 1; }, "BAG.openBag: unknown key \"extra\""},
        {"two groups with one id",
         [](Json& d) {
             // MALL comes after BAG, so BAG has already taken id 4 and the error falls on MALL,
             // naming the earlier owner.
             d["MALL"] = {{"id", 4}};
         },
         "group MALL: id 4 is taken by group BAG"},
        {"a field named twice",
         [](Json& d) {
             // The second bagType is valid by itself and has the same type; the repeated name
             // alone is the error, since a record can hold only one value under a key.
             d["BAG"]["openBag"]["ins"].push_back({{"name", "bagType"}, {"vtype", "int"}});
         },
         "BAG.openBag ins field \"bagType\": the name is used twice"},
        {"event id twice",
         [](Json& d) {
             // Event ids must be distinct inside a group: openBag already has 0. Different groups
             // may reuse an id, as the inline schema of the helper tests and the shipped pushes
             // do.
             d["BAG"]["useOutfit"] = {{"id", 0}};
         },
         "BAG.useOutfit: event id 0 is used twice"},
    };
    for (const auto& c : cases) {
        // Adds the case's description to any failure reported in this pass of the loop, including
        // failures inside the catch block.
        SCOPED_TRACE(c.what);
        // A fresh copy for each case; otherwise an earlier change would remain, and its error
        // could hide the one expected here.
        Json bad = good;
        c.spoil(bad);
        try {
            // The second argument names the source and is put in front of the message, so an error
            // tells which file it came from.
            ServiceMeta::fromJson(bad, "services.json");
            ADD_FAILURE() << "accepted";
        } catch (const qz::Error& e) {
            // The message only has to contain the expected text, while the next check needs the
            // source name at the very start: rfind with position 0 matches there or nowhere.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).rfind("services.json: ", 0), 0u) << e.what();
        }
    }
    // The top level must be an object of groups. This call also uses the form without a source
    // name.
    EXPECT_THROW(ServiceMeta::fromJson(Json::array()), qz::Error);
}

TEST(ServiceMeta, RefusesAMissingOrNonJsonFile) {
    // The two failures differ: this path cannot be opened, whereas the next file can be read but
    // does not parse as JSON. The second case tests parsing only when the working directory holds
    // CMakeLists.txt; elsewhere it would throw merely because the file is absent.
    EXPECT_THROW(ServiceMeta::load("res/protocol/none.json"), qz::Error);
    EXPECT_THROW(ServiceMeta::load("CMakeLists.txt"), qz::Error);
}

}  // namespace
