#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "lib/Error.h"

namespace platform {
class Node;
}

namespace qz {

class EventSource;

// What the screen framework reaches in screens and stores that are built on top of it. Each owner
// fills its hooks when it starts; an empty hook is logged as not available and skipped.
struct ScreenHooks {
    // The `display` text of the reply code's row in the static table "message", or nothing when
    // it has no row (the tables live in the data layer above the screens).
    std::function<std::optional<std::string>(std::int64_t code)> messageDisplay;
    // createWithMask of VipView, then its showRecharge.
    std::function<void()> openVipRecharge;
    // buyCoin of PropsMiss: the silver purchase prompt for an amount, with a shop row and a question.
    std::function<void(std::int64_t amount, int shopRow, const std::string& question)> buyCoin;
    // The main city's outlet "city" while the main city runs, else null.
    std::function<platform::Node*()> mainCity;
    // getOutfitCount of NatureModels: how many of the item the bag holds.
    std::function<int(int itemId)> outfitCount;
    // tokenNum of SecretShopModels, when the shop has reported one.
    std::function<std::optional<std::int64_t>()> secretShopTokenNum;
    // The class SecretShopModels as an emitter of "setTokenNum".
    std::function<EventSource*()> secretShopEvents;
    // A copy of the leader card's fields (getLeader of GuardModels); nothing without a leader.
    std::function<std::optional<Json>()> leaderCard;
    // getFightPower of EmbattleModels: the team's power.
    std::function<double()> fightPower;
    // The leader's fields with `levels` more levels (its getLevelUpInfoWithLevel); nothing without one.
    std::function<std::optional<Json>(double levels)> leaderLevelUpInfo;
    // isLock and gotoIt of DungeonMapView, for a chapter and a level's sequence in it.
    std::function<bool(const Json& chapterId, const Json& levelSequence)> dungeonIsLock;
    std::function<void(const Json& chapterId, const Json& levelSequence)> dungeonGotoIt;
    // getTeamInfo of GuardModels: asks for another role's line-up, which arrives as "gotTeamInfo"
    // (the list of cards) on the emitter of teamInfoEvents.
    std::function<void(const Json& roleId)> getTeamInfo;
    std::function<EventSource*()> teamInfoEvents;

    static ScreenHooks& shared();
    // Empties every hook (tests).
    static void clear();
};

}  // namespace qz
