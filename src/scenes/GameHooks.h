#pragma once

#include <functional>
#include <memory>
#include <string>

#include "lib/Controller.h"
#include "lib/Record.h"

namespace qz {

// What the login, loading and session parts reach in the battle, the main city and the guide,
// which are built on top of them. The owner of each fills its hook at start-up (scenes/Wiring);
// an empty hook is logged as "... is not available yet" and the path goes on without it.
struct GameHooks {
    // new FightPvp({fight_data}): the replay of a fight the server computed. The controller
    // raises "play_end" in the pushed form; null when nothing was made.
    std::function<std::shared_ptr<Controller>(const Json& options)> fightPvp;
    // new FightGuide({npcteams, myteamid}): the tutorial fight, which takes over the flow.
    std::function<void(const Json& options)> fightGuide;
    // start of Rookie: shows the guide of a tutorial step (or parks it).
    std::function<void(const Json& step)> rookieStart;
    // isInBattle of Rookie: the running scene is a fight.
    std::function<bool()> isInBattle;
    // The level-up popup (RoleUpgradeBox) with {roleAttrs, level}.
    std::function<void(const Json& options)> roleUpgradeBox;
    // syncPower of the push dispatcher, run by the main city each time it enters the stage.
    std::function<void()> syncPower;
    // show of MainScene: the main city replaces the running scene.
    std::function<void()> showMainScene;

    static GameHooks& shared();
    // Empties every hook (tests).
    static void clear();

    // The hooks called, each logging "[GAME] <what> is not available yet" while empty.
    static std::shared_ptr<Controller> newFightPvp(const Json& options);
    // False when there is no tutorial fight to start.
    static bool newFightGuide(const Json& options);
    static void startRookie(const Json& step);
    static bool inBattle();
    static void openRoleUpgradeBox(const Json& options);
    static void runSyncPower();
    static void openMainScene();
};

}  // namespace qz
