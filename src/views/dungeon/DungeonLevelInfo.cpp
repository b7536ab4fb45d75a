/*
 * Builds a level point once, in its constructor: the live record is found by id, then draw fills
 * in the figure, the name and either the stars or the lock. Without a record only the drawing
 * order of the stars and lock text is set.
 */
#include "views/dungeon/DungeonLevelInfo.h"

#include <string>

#include "lib/App.h"
#include "lib/Log.h"
#include "models/LevelModels.h"
#include "models/ModelReply.h"
#include "views/common/DragonBonesNode.h"
#include "views/dungeon/DungeonViewHelper.h"

namespace qz {

DungeonLevelInfo::DungeonLevelInfo(const Json& options) : CCBView(options) {
    loadCCB(kLayout);
    if (options.is_object() && options.contains("record"))
        record = LevelModels::exists(options["record"].value("id", Json()));
    draw();
}

// Adds a new figure on each run that has an icon, so it is meant for the single call from the
// constructor.
void DungeonLevelInfo::draw() {
    for (const char* name : {"stars_layer", "lock_txt"})
        if (auto node = getNode(name)) node->setLocalZOrder(2);
    if (!record) return;
    const Json& icon = record->field("icon");
    // An icon of "0" means no figure, just like an empty text.
    const bool hasIcon = icon.is_string() && !icon.get<std::string>().empty() && icon != "0";
    DungeonViewHelper::setVisible(*this, "base", hasIcon);
    if (hasIcon) {
        auto place = getNode("icon_sp");
        if (place && place->getParent()) {
            auto figure = DragonBonesNode::create("res/anims", icon.get<std::string>(), 0.5);
            figure->setPosition(place->getPosition());
            // The layout's icon only marks the place: the figure takes over its position and
            // order, and the icon is then hidden.
            place->getParent()->addChild(figure, place->getLocalZOrder());
            figure->gotoAndPlay("Stand");
            place->setVisible(false);
        }
    }
    DungeonViewHelper::setText(*this, "txt",
                               record->field("name").is_string() ? record->field("name").get<std::string>() : "");

    const int all = record->all_stars();
    const int won = record->stars();
    for (int i = 1; i <= 3; ++i) {
        auto slot = getNode("star" + std::to_string(i));
        if (!slot) continue;
        // The slot is a star that can be won, its first child the won star. With 2 to win and 1
        // won, slots 1 and 2 show, only slot 1 is lit and slot 3 is hidden.
        slot->setVisible(i <= all);
        if (!slot->getChildren().empty()) slot->getChildren().front()->setVisible(i <= won);
    }
    // The width fits the stars and the gaps between them: 3 stars give 40 * 3 + 10 * 2 = 140.
    if (auto layer = getNode("stars_layer")) layer->setContentSize({kStarSize * all + kStarGap * (all - 1), kStarSize});

    const double open = ModelReply::numberOr(record->get("open"));
    const auto role = app().curRole();
    // Without a current role the level counts as 0, so a level with an opening level above 0 shows
    // as locked.
    const double level = role ? ModelReply::numberOr(role->get("level")) : 0;
    const bool locked = level < open;
    DungeonViewHelper::setVisible(*this, "lock_txt", locked);
    if (locked) {
        DungeonViewHelper::setText(*this, "lock_txt", format("Lv.%d 解锁", static_cast<long long>(open)));
        DungeonViewHelper::setVisible(*this, "stars_layer", false);
    }
}

}  // namespace qz
