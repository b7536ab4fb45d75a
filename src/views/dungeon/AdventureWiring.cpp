/*
 * Connects the adventure screens to code that knows them only by a name or a hook. Each step
 * stores a small lambda in a shared holder or registers a widget class, and the screen behind a
 * lambda is reached only when that lambda is called later. The full install runs the two base
 * wirings first, then the dungeon, arena, event and guide steps.
 */
#include "views/dungeon/AdventureWiring.h"

#include "controllers/MainController.h"
#include "lib/AppHooks.h"
#include "scenes/Wiring.h"
#include "views/ScreenHooks.h"
#include "views/ScreenOpeners.h"
#include "views/arena/ArenaView.h"
#include "views/dungeon/Chain.h"
#include "views/dungeon/DungeonHooks.h"
#include "views/dungeon/DungeonInfo.h"
#include "views/dungeon/DungeonMapView.h"
#include "views/dungeon/EliteDungeonInfo.h"
#include "views/dungeon/EliteDungeonLevelInfo.h"
#include "views/dungeonEvent/DungeonEventView.h"
#include "views/event/EventView.h"
#include "views/explore/ExploreView.h"
#include "views/fight/BattleWiring.h"
#include "views/fight/FightPve.h"
#include "views/rookie/Rookie.h"
#include "views/rookie/Story.h"
#include "views/worldBoss/RankView.h"
#include "views/worldBoss/WorldBossTabView.h"

namespace qz {

namespace {

// The level card starts the event listener before every normal dungeon fight.
void installDungeonEvents() {
    DungeonHooks::shared().eventLoad = [] { DungeonEventView::load(); };
}

}  // namespace

// Hooks such as storyLoad are plain assignments, so the last writer wins: an adventure step that
// sets the same field as a base wiring must stay after it.
void AdventureWiring::install() {
    Wiring::install();
    fight::BattleWiring::install();
    installGuideAndStory();
    installDungeonEvents();
    installArenaBossExplore();
    installEvent();
    installDungeon();
}

// The main city's worship page.
void AdventureWiring::installEvent() {
    EventView::installOpener();
}

void AdventureWiring::installGuideAndStory() {
    MainController::hooks().rookieStart = [](const Json& rookieId) { Rookie::start(rookieId); };
    MainController::hooks().isInBattle = [] { return Rookie::isInBattle(); };
    AppHooks::shared().stopRookie = [] { Rookie::reset(); };
    DungeonHooks::shared().storyLoad = [] { Story::load(); };
    // The other half of storyLoad: DungeonFightStart runs the load, while the unload hangs on
    // FightPve, so a change to one needs a look at the other.
    FightPve::storyUnload() = [] { Story::unload(); };
}

void AdventureWiring::installArenaBossExplore() {
    ScreenOpeners::set("ArenaView", [](const Json&) { ArenaView::createWithBg(); });
    RankView::registerClass();
    ScreenOpeners::set("WorldBossTabView", [](const Json&) { WorldBossTabView::open(); });
    // Parameters that are not an object, such as null, become an empty object, so
    // ExploreView::open is handed an object either way.
    ScreenOpeners::set("ExploreView",
                       [](const Json& params) { ExploreView::open(params.is_object() ? params : Json::object()); });
}

// The dungeon maps: the main city's way in, the item sources' look-up and jump, and the widgets
// the dungeon layouts embed.
void AdventureWiring::installDungeon() {
    // The names must be registered before a layout that embeds these widgets is loaded.
    DungeonInfo::registerClass();
    EliteDungeonInfo::registerClass();
    EliteDungeonLevelInfo::registerClass();
    Chain::registerClass();
    ScreenOpeners::set("DungeonMapView", [](const Json&) { DungeonMapView::create(); });
    ScreenHooks::shared().dungeonIsLock = [](const Json& chapter, const Json& sequence) {
        return DungeonMapView::isLock(chapter, sequence);
    };
    ScreenHooks::shared().dungeonGotoIt = [](const Json& chapter, const Json& sequence) {
        DungeonMapView::gotoIt(chapter, sequence);
    };
}

}  // namespace qz
