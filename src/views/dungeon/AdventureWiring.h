#pragma once

namespace qz {

// The client's whole start-up wiring, called once by main and by the wired tests: the game's
// composition root (Wiring), the battle's (BattleWiring), then the adventure screens' own hooks
// (dungeon, dungeon events, explore, arena, world boss, guide), which sit above both and fill the
// openers the main city and the fights leave for them.
class AdventureWiring {
public:
    static void install();

private:
    // The new-player guide and the story dialogues of dungeon fights.
    static void installGuideAndStory();
    // The "ArenaView", "WorldBossTabView" and "ExploreView" openers.
    static void installArenaBossExplore();
};

}  // namespace qz
