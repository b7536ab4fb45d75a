#pragma once

#include <functional>

namespace qz {

// What the level card starts around a dungeon fight and the screens beside it build: `load` of
// Story (the dialogues of the fight about to start) and `load` of DungeonEventView (the random
// event listener). Filled at start-up by those screens; an empty hook is logged as not available
// and the fight starts without it.
struct DungeonHooks {
    std::function<void()> storyLoad;
    std::function<void()> eventLoad;

    static DungeonHooks& shared();
    // Empties every hook (tests).
    static void clear();
};

}  // namespace qz
