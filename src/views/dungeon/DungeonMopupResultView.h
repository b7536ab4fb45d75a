#pragma once

#include "views/CCBView.h"
#include "views/ViewStatic.h"

namespace qz {

// What a mop-up brought: one entry per fight.
class DungeonMopupResultView : public ViewStatic<DungeonMopupResultView> {
    QZ_CLASS(DungeonMopupResultView, CCBView)

    static constexpr const char* kLayout = "ccb/views/dungeon/DungeonMopupResultView.ccbi";
    static constexpr double kGap = 4;

    // Options: `infos`, the parsed rewards of the fights in order.
    explicit DungeonMopupResultView(const Json& options = Json::object());
};

}  // namespace qz
