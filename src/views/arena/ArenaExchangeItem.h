#pragma once

#include <string>

#include "views/CCBView.h"

namespace qz {

// A row of the arena's prestige exchange: the goods, their price and the purchases left. A tap on
// the goods raises "show_info", the exchange button "on_exchange", each with the row.
class ArenaExchangeItem : public CCBView {
    QZ_CLASS(ArenaExchangeItem, CCBView)

    static constexpr const char* kLayout = "ccb/views/arena/ArenaExchangeItem.ccbi";

    // The purchases left the row shows: `day_times`, else `life_times`, else 0.
    static int limitOf(const Json& row);

    // mode "person" for a guard card reward, else empty.
    ArenaExchangeItem(const Json& row, const std::string& mode);

    Json row;
    std::string mode;
};

}  // namespace qz
