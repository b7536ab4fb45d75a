#include "views/dungeon/AdventureWiring.h"

#include "controllers/MainController.h"
#include "lib/AppHooks.h"
#include "scenes/Wiring.h"
#include "views/dungeon/DungeonHooks.h"
#include "views/fight/BattleWiring.h"
#include "views/rookie/Rookie.h"
#include "views/rookie/Story.h"

namespace qz {

void AdventureWiring::install() {
    Wiring::install();
    fight::BattleWiring::install();
    installGuideAndStory();
}

void AdventureWiring::installGuideAndStory() {
    MainController::hooks().rookieStart = [](const Json& rookieId) { Rookie::start(rookieId); };
    MainController::hooks().isInBattle = [] { return Rookie::isInBattle(); };
    AppHooks::shared().stopRookie = [] { Rookie::reset(); };
    DungeonHooks::shared().storyLoad = [] { Story::load(); };
}

}  // namespace qz
