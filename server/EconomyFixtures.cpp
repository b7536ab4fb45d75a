/*
 * Supplies canned replies and push records for the reward, star, shop, VIP, chat and mail
 * services. install() registers each reply with GameServer::replyWith, which keeps its own copy,
 * so an answer stays the same however often it is asked for: buying or deleting something changes
 * no later reply. The push builders are not registered; a caller builds a record and hands it to
 * GameServer::push when it wants one sent. Field names must match the schema's names exactly,
 * since the server looks them up by name when it lays out the frame.
 */
#include "server/EconomyFixtures.h"

#include <string>

namespace gameserver {

using qz::Json;

namespace {

// Sets `message` to 1 on its own copy of the reply, replacing a value already there. Called
// without an argument it gives {"message": 1}; the other fields of that service then go out as
// null.
Json ok(Json reply = Json::object()) {
    reply["message"] = 1;
    return reply;
}

// One record serves three star services, so opening the page, drawing and listing the stars agree
// on the same counts and lists.
Json starReply() {
    return ok({{"startNum", 4},
               {"astrologyNum", 5},
               {"refreshNum", 0},
               {"outfitNum", 2},
               {"startLeftList", {{{"id", 1}, {"isBright", 1}}, {{"id", 2}, {"isBright", 0}}}},
               {"startRightList", {{{"id", 3}}, {{"id", 4}}}}});
}

// The same three rows go out as `infoList` when the shop opens and as `outfitList` after a
// refresh. Only id 1 is already bought.
Json offers() {
    return {{{"id", 5}, {"isBuy", 0}}, {{"id", 1}, {"isBuy", 1}}, {{"id", 9}, {"isBuy", 0}}};
}

}  // namespace

// The two mails show the two shapes: the first has `rewards` and no sender, the second a sender
// and no rewards. A dotted name such as "fromRole.id" is one flat key, not a nested record,
// because valuesOf() looks a field up by its whole name.
Json EconomyFixtures::emails() {
    return {{{"id", 1},
             {"title", "系统通知"},
             {"content", "欢迎"},
             {"date", 100},
             {"view", 0},
             {"type", 1},
             {"rewards", "1001:10"}},
            {{"id", 2},
             {"title", "你好"},
             {"content", "一起组队"},
             {"date", 90},
             {"view", 1},
             {"type", 2},
             {"fromRole.name", "乙"},
             {"fromRole.id", 1002}}};
}

// Push records skip ok(), so they carry no `message`.
Json EconomyFixtures::vipPush() {
    return {{"vipLv", 3}, {"vipExp", 1700}};
}

Json EconomyFixtures::chatPush() {
    return {{"type", 1},   {"messager", "大家好"}, {"name", "乙"}, {"id", 1002},
            {"level", 20}, {"user.vipLv", 1},      {"sex", 0},     {"avatar", 0}};
}

// `params` is a list, so the order of its two strings matters.
Json EconomyFixtures::bulletinPush() {
    return {{"id", 7101}, {"params", {"乙", "1"}}};
}
Json EconomyFixtures::playTimePush() {
    return {{"hours", 3}};
}

// Id 3 follows ids 1 and 2 of emails(), so the pushed mail does not collide with a listed one. It
// is not added to the list that EMAIL.getAllEmails answers.
Json EconomyFixtures::mailPush() {
    return {{"id", 3},   {"title", "补偿"}, {"content", "维护补偿"}, {"date", 120},
            {"view", 0}, {"type", 1},       {"rewards", "90001:2"}};
}

void EconomyFixtures::install(GameServer& game) {
    game.replyWith("ROLE.openAwardUI", ok({{"loginNum", 2},
                                           {"signNum", 1},
                                           {"isSign", 0},
                                           {"onlineNum", 0},
                                           {"surplusTime", 300},
                                           {"levelAwardStatus", 2},
                                           {"loginAwardStatus", 2}}));
    game.replyWith("TASK.getRoleDailyTask",
                   ok({{"dailyNum", 20},
                       {"dailyAwardList", {{{"state", 1}}, {{"state", 0}}, {{"state", 0}}}},
                       {"roleMissionList", {{{"baseMission.id", 1}, {"state", 0}, {"completeProgress", 1}}}}}));
    for (const char* service : {"ASTROLOGY.openAstrology", "ASTROLOGY.astrology", "ASTROLOGY.getStartList"})
        game.replyWith(service, starReply());
    game.replyWith("ASTROLOGY.getRewardList",
                   ok({{"refreshNum", 0},
                       {"rewardList", {{{"id", 1}, {"award", "90001:1"}}, {{"id", 2}, {"award", "90001:2"}}}},
                       {"rewardStatus", 2}}));
    // The status is 2 | 4096 = 4098: the value ASTROLOGY.getRewardList sends, with bit 12 set as
    // well.
    game.replyWith("ASTROLOGY.receiveReward", ok({{"refreshNum", 0}, {"rewardStatus", 2 | (1 << 12)}}));
    game.replyWith("MALL.openShopUI",
                   ok({{"infoList", {{{"baseShopId", 1}, {"num", 2}}, {{"baseShopId", 7}, {"num", 0}}}}}));
    game.replyWith("MALL.buyShopOutfit", ok());
    game.replyWith("MALL.openMysticalShop", ok({{"surplusTime", 3600}, {"tokenNum", 8}, {"infoList", offers()}}));
    // `tokenNum` is 6 here against 8 when the shop opens, so a refresh shows a changed count
    // although nothing is tracked.
    game.replyWith("MALL.getRandomShopList", ok({{"surplusTime", 3600}, {"tokenNum", 6}, {"outfitList", offers()}}));
    game.replyWith("VIP.openVip", ok());
    game.replyWith("VIP.viewFirstPayGift", ok({{"award", "1001:100#90001:5"}, {"firstPayStatus", 0}}));
    game.replyWith("VIP.getFirstPayGift", ok({{"award", "1001:100#90001:5"}}));
    // The arena's services are AdventureFixtures'.
    game.replyWith("CHAT.sendMessage", ok());
    game.replyWith("CHAT.getWhisperHistory", ok());
    game.replyWith("EMAIL.getAllEmails", ok({{"emails", emails()}}));
    // An empty array rather than a missing field, which would reach the client as null.
    game.replyWith("EMAIL.getAllFromEmails", ok({{"emails", Json::array()}}));
    for (const char* service : {"EMAIL.sendEmailByRoleId", "EMAIL.viewEmails", "EMAIL.deleteSendEmail",
                                "EMAIL.getEmailRewards", "EMAIL.deleteEmail"})
        game.replyWith(service, ok());
    // BAG.useOutfit is the collection fixture's: it uses the stacks it holds.
}

}  // namespace gameserver
