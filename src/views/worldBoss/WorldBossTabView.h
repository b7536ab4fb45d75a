#pragma once

#include <memory>

#include "views/ViewStatic.h"
#include "views/common/TabView.h"

namespace qz {

class WorldBossView;

// The world boss screen: a tab frame over one boss page, "boss" showing the boss and "boss_rank"
// the damage ranking over it.
class WorldBossTabView : public ViewStatic<WorldBossTabView, TabView> {
    QZ_CLASS(WorldBossTabView, TabView)

    static constexpr const char* kOpenService = "WORLDBOSS.openActivityScene";

    // What the main city does: "WORLDBOSS.openActivityScene", and on success the screen with the
    // reply (onOpen). Nothing opens on an error.
    static void open();

    explicit WorldBossTabView(const Json& options = Json::object());

    // The reply of the opening request: on success the page loads it.
    void onOpen(const Json& error, const Json& reply);

    std::shared_ptr<WorldBossView> view;
};

}  // namespace qz
