/*
 * Fills one fight's entry of the mop-up list from the options, entirely in the constructor; it
 * listens to nothing, so a different reward needs a new entry.
 */
#include "views/dungeon/DungeonMopupResultItem.h"

#include <string>

#include "lib/Log.h"
#include "models/ModelReply.h"
#include "views/dungeon/DungeonViewHelper.h"

namespace qz {

DungeonMopupResultItem::DungeonMopupResultItem(const Json& options) : CCBView(options) {
    loadCCB(kLayout);
    // Options that are no object give an empty info, whose amounts all read as 0.
    const Json info = options.is_object() ? options.value("info", Json::object()) : Json::object();
    const auto index =
        static_cast<long long>(ModelReply::numberOr(options.is_object() ? options.value("index", Json(1)) : Json(1)));
    DungeonViewHelper::setText(*this, "title_txt", format("第%d次战斗", index));
    DungeonViewHelper::setText(*this, "coin_txt", DungeonViewHelper::number(info, "coin"));
    DungeonViewHelper::setText(*this, "lingqi_txt", DungeonViewHelper::number(info, "reiki"));
    DungeonViewHelper::setText(*this, "exp_txt", DungeonViewHelper::number(info, "exp"));
    DungeonViewHelper::setText(*this, "meng", DungeonViewHelper::number(info, "animalExp"));
    // Without an items array the list is empty and fillSlots hides the slots it finds.
    const Json items = info.is_object() && info.value("items", Json()).is_array() ? info["items"] : Json::array();
    DungeonViewHelper::fillSlots(*this, "item", kSlots, items);
}

}  // namespace qz
