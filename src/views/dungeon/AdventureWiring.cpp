#include "views/dungeon/AdventureWiring.h"

#include "scenes/Wiring.h"
#include "views/ScreenHooks.h"
#include "views/ScreenOpeners.h"
#include "views/dungeon/Chain.h"
#include "views/dungeon/DungeonInfo.h"
#include "views/dungeon/DungeonMapView.h"
#include "views/dungeon/EliteDungeonInfo.h"
#include "views/dungeon/EliteDungeonLevelInfo.h"
#include "views/fight/BattleWiring.h"

namespace qz {

// The dungeon maps: the main city's way in, the item sources' look-up and jump, and the widgets
// the dungeon layouts embed.
void AdventureWiring::installDungeon() {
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

void AdventureWiring::install() {
    Wiring::install();
    fight::BattleWiring::install();
    installDungeon();
}

}  // namespace qz
