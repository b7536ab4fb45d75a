#pragma once

#include <memory>

#include "views/ViewStatic.h"

namespace qz {

class TableListView;

// The world boss's damage ranking panel: the player's rank, name and damage over the list of the
// leaders. It is the class of the boss page's embedded `rank_view`.
class RankView : public ViewStatic<RankView> {
    QZ_CLASS(RankView, CCBView)

    static constexpr const char* kLayout = "ccb/views/worldBoss/RankView.ccbi";
    static void registerClass();

    explicit RankView(const Json& options = Json::object());

    // Ranking data: currentRank (else rank), currentRoleName, currentHarmValue, ranks.
    void loadInfo(const Json& data);

    std::shared_ptr<TableListView> list;
};

}  // namespace qz
