#pragma once

#include "views/CCBView.h"

namespace qz {

// One fight of a mop-up: "第N次战斗", its currencies and its first ten items.
class DungeonMopupResultItem : public CCBView {
    QZ_CLASS(DungeonMopupResultItem, CCBView)

    static constexpr const char* kLayout = "ccb/views/dungeon/DungeonMopupResultItem.ccbi";
    static constexpr int kSlots = 10;

    // Options: `info` (one parsed reward) and `index` (from 1).
    explicit DungeonMopupResultItem(const Json& options = Json::object());
};

}  // namespace qz
