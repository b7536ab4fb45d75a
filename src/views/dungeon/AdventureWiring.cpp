#include "views/dungeon/AdventureWiring.h"

#include "scenes/Wiring.h"
#include "views/event/EventView.h"
#include "views/fight/BattleWiring.h"

namespace qz {

void AdventureWiring::install() {
    Wiring::install();
    fight::BattleWiring::install();
    installEvent();
}

// The main city's worship page.
void AdventureWiring::installEvent() {
    EventView::installOpener();
}

}  // namespace qz
