#pragma once

#include <functional>
#include <memory>
#include <string>

#include "lib/Record.h"

namespace qz {

// What the loading reaches in the battle and the main city, which are built on top of it (the push
// dispatcher's own hooks are MainController::hooks()). The owner of each fills its hook at start-up (scenes/Wiring);
// an empty hook is logged as "... is not available yet" and the path goes on without it.
struct GameHooks {
    // new FightGuide({npcteams, myteamid}): the tutorial fight, which takes over the flow.
    std::function<void(const Json& options)> fightGuide;
    // show of MainScene: the main city replaces the running scene.
    std::function<void()> showMainScene;

    static GameHooks& shared();
    // Empties every hook (tests).
    static void clear();

    // The hooks called, each logging "[GAME] <what> is not available yet" while empty.
    // False when there is no tutorial fight to start.
    static bool newFightGuide(const Json& options);
    static void openMainScene();
};

}  // namespace qz
