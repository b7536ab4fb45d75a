#pragma once

#include "views/CCBView.h"

namespace qz {

// A row of the world boss's damage ranking: name, damage, the crown of ranks 1-3 or the rank; its
// button asks the main city for the player's line-up ("viewTeam").
class RankItem : public CCBView {
    QZ_CLASS(RankItem, CCBView)

    static constexpr const char* kLayout = "ccb/views/worldBoss/RankItem.ccbi";

    // {name, harmValue, rank, roleId}
    explicit RankItem(const Json& row);

    Json row;
};

}  // namespace qz
