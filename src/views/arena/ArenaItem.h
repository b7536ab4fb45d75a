#pragma once

#include <string>

#include "views/CCBView.h"

namespace qz {

// A row of the arena's challenge or ranking list: the rival's card, level, combat, ranking and the
// reward of that ranking. Its button raises "on_challenge" or "on_ranking" with the row.
class ArenaItem : public CCBView {
    QZ_CLASS(ArenaItem, CCBView)

    static constexpr const char* kLayout = "ccb/views/arena/ArenaItem.ccbi";
    static constexpr double kRankingWidth = 90;

    // The row with the keys it lacks from the defaults (exp 100, level 0, name "NAME", quality 2,
    // ranking 0, reward "", strongNum 0).
    static Json withDefaults(const Json& row);

    // mode "challenge" or "ranking".
    ArenaItem(const Json& row, const std::string& mode);

    Json row;
    std::string mode;
};

}  // namespace qz
