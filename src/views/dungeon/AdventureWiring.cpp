#include "views/dungeon/AdventureWiring.h"

#include "controllers/MainController.h"
#include "lib/AppHooks.h"
#include "scenes/Wiring.h"
#include "views/ScreenOpeners.h"
#include "views/arena/ArenaView.h"
#include "views/dungeon/DungeonHooks.h"
#include "views/dungeonEvent/DungeonEventView.h"
#include "views/fight/BattleWiring.h"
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

void AdventureWiring::install() {
    Wiring::install();
    fight::BattleWiring::install();
    installGuideAndStory();
    installDungeonEvents();
    installArenaBossExplore();
}

void AdventureWiring::installGuideAndStory() {
    MainController::hooks().rookieStart = [](const Json& rookieId) { Rookie::start(rookieId); };
    MainController::hooks().isInBattle = [] { return Rookie::isInBattle(); };
    AppHooks::shared().stopRookie = [] { Rookie::reset(); };
    DungeonHooks::shared().storyLoad = [] { Story::load(); };
}

void AdventureWiring::installArenaBossExplore() {
    ScreenOpeners::set("ArenaView", [](const Json&) { ArenaView::createWithBg(); });
    RankView::registerClass();
    ScreenOpeners::set("WorldBossTabView", [](const Json&) { WorldBossTabView::open(); });
}

}  // namespace qz
