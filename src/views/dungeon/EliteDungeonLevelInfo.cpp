/*
 * Fills one cell of the level strip from a live level record and switches it between the picked
 * and the covered look. The constructor does all the filling once, so later changes to the record
 * do not show until a new cell is built. pick() and unpick() then change just the figure's
 * animation and the cover.
 */
#include "views/dungeon/EliteDungeonLevelInfo.h"

#include <string>

#include "models/LevelModels.h"
#include "platform/scene/Sprite.h"
#include "views/CcbMap.h"
#include "views/common/DragonBonesNode.h"
#include "views/dungeon/DungeonViewHelper.h"

namespace qz {

void EliteDungeonLevelInfo::registerClass() {
    if (!ccb_map().has("EliteDungeonLevelInfo")) ccb_map().add<EliteDungeonLevelInfo>("EliteDungeonLevelInfo");
}

EliteDungeonLevelInfo::EliteDungeonLevelInfo(const Json& options) : CCBView(options) {
    loadCCB(kLayout);
    if (options.is_object() && options.contains("record"))
        record = LevelModels::exists(options["record"].value("id", Json()));
    // For an unknown id the cell keeps its layout defaults and `record` stays null, so users of
    // the cell must test it.
    if (!record) return;
    DungeonViewHelper::setVisible(*this, "pass_sp", record->isPass());
    const Json& icon = record->field("icon");
    // An empty icon or "0" means no figure: `figure` stays null and the children of "role" are
    // left in place.
    if (auto role = getNode("role"); role && icon.is_string() && !icon.get<std::string>().empty() && icon != "0") {
        role->removeAllChildren();
        figure = DragonBonesNode::create("res/anims", icon.get<std::string>(), kFigureScale);
        figure->setAnchorPoint({0.5, 1});
        role->addChild(figure);
    }
    if (auto picture = getNode<platform::Sprite>("sp"); picture && record->field("bg").is_string())
        picture->setTexture(record->field("bg").get<std::string>() + ".jpg");
    DungeonViewHelper::setText(*this, "txt",
                               record->field("name").is_string() ? record->field("name").get<std::string>() : "");
}

void EliteDungeonLevelInfo::pick() {
    // Picking a picked cell again must not restart its animation.
    if (picked_) return;
    picked_ = true;
    if (figure) figure->gotoAndPlay("Stand");
    DungeonViewHelper::setVisible(*this, "cover", false);
}

void EliteDungeonLevelInfo::unpick() {
    // There is no early return here, so a fresh cell, which already counts as unpicked, can still
    // be put into the covered state.
    picked_ = false;
    if (figure) figure->stop();
    DungeonViewHelper::setVisible(*this, "cover", true);
}

}  // namespace qz
