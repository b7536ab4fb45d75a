#pragma once

#include <functional>

#include "lib/Error.h"
#include "lib/EventArgs.h"

namespace qz {

// How the level card and the elite panel hand a level to the fight and show a mop-up: the story
// and event loads around the dungeon fight driver, the line-up popup and the mop-up result.
class DungeonFightStart {
public:
    using Launcher = std::function<void(const Json& options)>;

    // What takes the start options ({record (the level id), npc_teams, level_id, star, event}) to
    // the fight; empty, as the client runs, means a new FightPve (tests put a recorder here).
    static Launcher& fightPve();

    // Story.load, the fight, DungeonEventView.load; the elite fight passes false and has neither.
    static void start(const Json& options, bool withStoryAndEvent);
    static void openAlign();
    // The "wipe_results" list of a level: the mop-up result popup.
    static void showWipeResults(const Args& args);
};

}  // namespace qz
