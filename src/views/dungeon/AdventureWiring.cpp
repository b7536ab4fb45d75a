#include "views/dungeon/AdventureWiring.h"

#include "scenes/Wiring.h"
#include "views/fight/BattleWiring.h"

namespace qz {

void AdventureWiring::install() {
    Wiring::install();
    fight::BattleWiring::install();
}

}  // namespace qz
