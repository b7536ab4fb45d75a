/*
 * Fills one row of the rival or ranking list from a JSON record. The record is completed with
 * defaults before the layout loads, so the constructor can read the name, level and ranking
 * without checking for them. The mode then picks the animation and the button, and the first three
 * places get a medal background instead of a number.
 */
#include "views/arena/ArenaItem.h"

#include <algorithm>

#include "lib/Log.h"
#include "models/ModelRequest.h"
#include "platform/scene/Label.h"
#include "platform/scene/Sprite.h"
#include "views/common/CardHead.h"
#include "views/common/WidgetArt.h"

namespace qz {

Json ArenaItem::withDefaults(const Json& row) {
    // Input that is not an object yields a row made of the defaults alone; a null value is
    // replaced like a missing one.
    Json out = row.is_object() ? row : Json::object();
    const Json defaults = {{"exp", 100},   {"level", 0},   {"name", "NAME"}, {"quality", 2},
                           {"ranking", 0}, {"reward", ""}, {"strongNum", 0}};
    for (const auto& [key, value] : defaults.items())
        if (!out.contains(key) || out[key].is_null()) out[key] = value;
    return out;
}

ArenaItem::ArenaItem(const Json& rowIn, const std::string& modeIn) : row(withDefaults(rowIn)), mode(modeIn) {
    loadCCB(kLayout);
    runAnimation(mode);
    // The mode is part of each name: "ranking" plays the animation "ranking", listens to
    // "ranking_btn" and emits "on_ranking".
    setHandler(mode + "_btn", [](BaseClass& self, platform::Node&) {
        auto& item = static_cast<ArenaItem&>(self);
        item.emit("on_" + item.mode, item.row);
    });
    if (const auto head = getNode<CardHead>("icon_box")) head->loadInfo(row);
    WidgetArt::setText(*this, "name_txt", WidgetArt::text(row["name"]));
    WidgetArt::setText(*this, "lv_txt", "LV." + WidgetArt::text(row["level"]));
    WidgetArt::setText(*this, "combat_txt", WidgetArt::text(row.value("combat", Json())));
    const Json rewards = row.value("rewards", Json());
    const auto reward = [&](const char* key) {
        return rewards.is_object() ? WidgetArt::text(rewards.value(key, Json())) : "";
    };
    WidgetArt::setText(*this, "reward_silver_txt", reward("coin"));
    WidgetArt::setText(*this, "reward_prestige_txt", reward("prestige"));

    const int ranking = static_cast<int>(ModelRequest::number(row["ranking"]));
    const auto rankingLabel = getNode<platform::Label>("ranking_txt");
    // The range check also guards the table index: ranking 2 reads entry 1, "er", for
    // "ui/boxs/diermingdi.png". Ranking 0 or below is shown as a number.
    if (ranking >= 1 && ranking <= 3) {
        static const char* const kMedals[] = {"yi", "er", "san"};
        if (const auto bg = getNode<platform::Sprite>("bg_sp"))
            bg->setTexture(format("ui/boxs/di%smingdi.png", kMedals[ranking - 1]));
        if (const auto flag = getNode("flag_sp")) flag->setVisible(false);
        if (rankingLabel) rankingLabel->setVisible(false);
    } else if (rankingLabel) {
        rankingLabel->setString(std::to_string(ranking));
        const double width = rankingLabel->getContentSize().width;
        // Only shrinks: a label 120 wide is scaled by 90 / 120 = 0.75, while a narrower one keeps
        // its scale.
        if (width > kRankingWidth) rankingLabel->setScale(kRankingWidth / width);
    }
}

}  // namespace qz
