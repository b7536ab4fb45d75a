/*
 * Asks the server to open the boss activity and, on success, shows a tab frame whose two tabs
 * switch one shared page between boss and ranking.
 */
#include "views/worldBoss/WorldBossTabView.h"

#include "models/ModelRequest.h"
#include "views/worldBoss/WorldBossView.h"

namespace qz {

void WorldBossTabView::open() {
    ModelRequest::send(kOpenService, Json::object(), [](const Json& error, const Json& reply) {
        if (ModelRequest::failed(error)) return;
        createWithBg()->onOpen(error, reply);
    });
}

WorldBossTabView::WorldBossTabView(const Json& options)
    : ViewStatic(merge(options, {{"tabs", {"boss", "boss_rank"}}})) {
    // The page has to exist and both handlers be bound before change("boss") selects the first
    // tab.
    view = CCBLayer::create<WorldBossView>();
    setView(view);
    bind("boss", [this] { view->showBoss(); });
    bind("boss_rank", [this] { view->showRank(); });
    change("boss");
}

void WorldBossTabView::onOpen(const Json& error, const Json& reply) {
    if (ModelRequest::failed(error)) return;
    view->loadInfo(reply);
}

}  // namespace qz
