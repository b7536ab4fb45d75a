#pragma once

namespace qz {

// The client's whole start-up wiring, called once by main and by the wired tests: the game's
// composition root (Wiring), the battle's (BattleWiring), then the adventure screens' own hooks
// (dungeon, dungeon events, explore, arena, world boss, guide), which sit above both and fill the
// openers the main city and the fights leave for them.
class AdventureWiring {
public:
    static void install();
    // The dungeon screens' part alone (the openers, the item-source hooks, the widgets' ccb_map
    // rows), public for tests that set up the dungeon stores by themselves.
    static void installDungeon();

private:
    // The main city's worship page ("EventView").
    static void installEvent();
    // The new-player guide and the story dialogues of dungeon fights.
    static void installGuideAndStory();
    // The "ArenaView", "WorldBossTabView" and "ExploreView" openers.
    static void installArenaBossExplore();
};

}  // namespace qz
