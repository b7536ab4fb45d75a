/*
 * Builds JSON records in the shape of server pushes, with fixed ids and a few values left to the
 * caller. Each function returns a fresh record and keeps no state, so calls are independent and
 * can come in any order. The two fight records share one shape: fight leaves its lists empty,
 * while replay fills them and ties the bouts to the fighters through fid.
 */
#include "server/PushFixtures.h"

namespace gameserver {

using qz::Json;

// The key baseOutfit.id is one flat name with a dot in it, not a nested object; onOutfitNew looks
// it up that way.
Json PushFixtures::outfits() {
    return {{"outfitList", {{{"id", 9001}, {"baseOutfit.id", 200001}, {"lapNum", 1}}}}};
}

Json PushFixtures::mercenaries() {
    return {{"mercenaryList", {{{"id", 9101}, {"baseMercenary.id", 180002}}}}};
}

Json PushFixtures::fight(const Json& victory, const Json& failure) {
    // The empty lists need Json::array(), as a bare {} would not give an array.
    return {{"victory", victory},
            {"failure", failure},
            {"award", "1002:100"},
            {"fighters", Json::array()},
            {"boutUnits", Json::array()}};
}

Json PushFixtures::replay(const Json& victory, const Json& failure) {
    const auto fighter = [](int fid, int camp, int index, int mercenary, int hp) {
        return Json{
            {"fid", fid},      {"camp", camp},  {"index", index}, {"isanimal", 0}, {"baseMercenaryId", mercenary},
            {"startAnger", 0}, {"startHp", hp}, {"maxHp", hp}};
    };
    // Unlike a fighter, a pet has no index and zero hit points, but brings bonuses and skills.
    const auto pet = [](int fid, int camp, int animal, const char* bonuses) {
        return Json{
            {"fid", fid},
            {"camp", camp},
            {"isanimal", 1},
            {"baseAnimalId", animal},
            {"startAnger", 60},
            {"startHp", 0},
            {"maxHp", 0},
            {"animalAddValue", bonuses},
            {"skills", {{{"id", 110}, {"isClear", 1}}, {{"id", 109}, {"isClear", 0}}, {{"id", 0}, {"isClear", 0}}}}};
    };
    const auto hit = [](int target, int type, int value) {
        return Json{{"fighterId", target}, {"type", type}, {"effectValue", value}};
    };
    Json fighters = {fighter(11, 2, 1, 180101, 1000),
                     fighter(12, 2, 2, 180102, 900),
                     pet(19, 2, 4001, "21:0.05#23:0.1#25:0.02"),
                     fighter(21, 1, 1, 2001, 1200),
                     fighter(22, 1, 3, 2002, 800),
                     pet(29, 1, 4002, "21:0.05#22:0.05#23:0.1#24:0.1#25:0.1")};
    // The mark e1 is put on fid 21 in buffEffects and named again in lessEffects; fighterId and
    // effectId must agree in both. Over the three bouts effectValue sums to -400 for fid 21 (of
    // 1200) and -150 for fid 22 (of 800), so neither total reaches zero.
    Json bout1 = {
        {"attackUnits",
         {{{"attackerId", 11}, {"baseSkillId", 101}, {"attackEffects", {hit(21, 2, -300)}}},
          {{"attackerId", 21}, {"baseSkillId", 102}, {"attackEffects", {hit(11, 1, 0)}}},
          {{"attackerId", 19},
           {"baseSkillId", 110},
           {"attackEffects", {hit(21, 4, -100), hit(22, 4, -100)}},
           {"buffEffects", {{{"fighterId", 21}, {"baseEffectId", 202}, {"effectId", "e1"}, {"effectValue", 0}}}}}}},
        {"lessEffects", {{{"fighterId", 21}, {"effectId", "e1"}}}}};
    Json bout2 = {{"attackUnits", Json::array()}, {"lessEffects", Json::array()}};
    Json bout3 = {
        {"attackUnits",
         {{{"attackerId", 12}, {"baseSkillId", 101}, {"attackEffects", {hit(22, 3, -50)}}},
          {{"attackerId", 22},
           {"baseSkillId", 105},
           {"buffEffects", {{{"fighterId", 22}, {"baseEffectId", 203}, {"effectId", "e2"}, {"effectValue", 0}}}}}}},
        {"lessEffects", Json::array()}};
    return {{"victory", victory},
            {"failure", failure},
            {"award", "1002:100"},
            {"fighters", fighters},
            {"boutUnits", {bout1, bout2, bout3}}};
}

Json PushFixtures::lottery() {
    // Row 5 appears twice and is also the drawn one, so positions 1 and 3 both match it.
    return {{"cardRewardList", {{{"id", 5}}, {{"id", 8}}, {{"id", 5}}}}, {"cardRewardId", 5}};
}

Json PushFixtures::gold(int coin, int userMoney, int vipExp) {
    return {{"roleCoin", coin}, {"userMoney", userMoney}, {"vipExp", vipExp}};
}

Json PushFixtures::exp(const Json& leaderId, int level) {
    // Without isLeader equal to 1, onRoleExpChange ignores the record.
    return {{"isLeader", 1}, {"level", level}, {"exp", 0}, {"power", 30}, {"max_power", 30}, {"id", leaderId}};
}

Json PushFixtures::rookie(int rookieId) {
    return {{"rookieId", rookieId}};
}

Json PushFixtures::otherLogin() {
    return {{"message", 1}, {"type", 1}};
}

}  // namespace gameserver
