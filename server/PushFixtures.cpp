#include "server/PushFixtures.h"

namespace gameserver {

using qz::Json;

Json PushFixtures::outfits() {
    return {{"outfitList", {{{"id", 9001}, {"baseOutfit.id", 200001}, {"lapNum", 1}}}}};
}

Json PushFixtures::mercenaries() {
    return {{"mercenaryList", {{{"id", 9101}, {"baseMercenary.id", 180002}}}}};
}

Json PushFixtures::fight(const Json& victory, const Json& failure) {
    return {{"victory", victory},
            {"failure", failure},
            {"award", "1002:100"},
            {"fighters", Json::array()},
            {"boutUnits", Json::array()}};
}

Json PushFixtures::lottery() {
    return {{"cardRewardList", {{{"id", 5}}, {{"id", 8}}, {{"id", 5}}}}, {"cardRewardId", 5}};
}

Json PushFixtures::gold(int coin, int userMoney, int vipExp) {
    return {{"roleCoin", coin}, {"userMoney", userMoney}, {"vipExp", vipExp}};
}

Json PushFixtures::exp(const Json& leaderId, int level) {
    return {{"isLeader", 1}, {"level", level}, {"exp", 0}, {"power", 30}, {"max_power", 30}, {"id", leaderId}};
}

Json PushFixtures::rookie(int rookieId) {
    return {{"rookieId", rookieId}};
}

Json PushFixtures::otherLogin() {
    return {{"message", 1}, {"type", 1}};
}

}  // namespace gameserver
