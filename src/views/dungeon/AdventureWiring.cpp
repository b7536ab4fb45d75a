#include "views/dungeon/AdventureWiring.h"

#include "scenes/Wiring.h"
#include "views/dungeon/DungeonHooks.h"
#include "views/dungeonEvent/DungeonEventView.h"
#include "views/fight/BattleWiring.h"

namespace qz {

namespace {

// The level card starts the event listener before every normal dungeon fight.
void installDungeonEvents() {
    DungeonHooks::shared().eventLoad = [] { DungeonEventView::load(); };
}

}  // namespace

void AdventureWiring::install() {
    Wiring::install();
    fight::BattleWiring::install();
    installDungeonEvents();
}

}  // namespace qz
