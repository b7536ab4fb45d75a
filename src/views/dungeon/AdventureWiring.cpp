#include "views/dungeon/AdventureWiring.h"

#include "scenes/Wiring.h"
#include "views/ScreenOpeners.h"
#include "views/arena/ArenaView.h"
#include "views/explore/ExploreView.h"
#include "views/fight/BattleWiring.h"
#include "views/worldBoss/RankView.h"
#include "views/worldBoss/WorldBossTabView.h"

namespace qz {

void AdventureWiring::install() {
    Wiring::install();
    fight::BattleWiring::install();
    installArenaBossExplore();
}

void AdventureWiring::installArenaBossExplore() {
    ScreenOpeners::set("ArenaView", [](const Json&) { ArenaView::createWithBg(); });
    RankView::registerClass();
    ScreenOpeners::set("WorldBossTabView", [](const Json&) { WorldBossTabView::open(); });
    ScreenOpeners::set("ExploreView",
                       [](const Json& params) { ExploreView::open(params.is_object() ? params : Json::object()); });
}

}  // namespace qz
