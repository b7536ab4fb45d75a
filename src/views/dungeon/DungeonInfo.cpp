/*
 * Draws a chapter card from the live chapter record, which the constructor finds by id. Calling
 * loadInfo again refreshes the stars and the chest prompt.
 */
#include "views/dungeon/DungeonInfo.h"

#include "lib/Log.h"
#include "models/LevelChapterModels.h"
#include "platform/scene/Sprite.h"
#include "views/CcbMap.h"
#include "views/dungeon/DungeonViewHelper.h"

namespace qz {

void DungeonInfo::registerClass() {
    if (!ccb_map().has("DungeonInfo")) ccb_map().add<DungeonInfo>("DungeonInfo");
}

DungeonInfo::DungeonInfo(const Json& options) : CCBView(options) {
    loadCCB(kLayout);
    if (options.is_object() && options.contains("record")) {
        record = LevelChapterModels::exists(options["record"].value("id", Json()));
        loadInfo();
    }
}

void DungeonInfo::loadInfo() {
    // A card made without a record keeps the look of its layout until the record is set and
    // loadInfo is called.
    if (!record) return;
    // The field holds the picture's name without its ending; if it is not text, the layout's own
    // picture stays.
    if (auto icon = getNode<platform::Sprite>("icon_sp"); icon && record->field("icon").is_string())
        icon->setTexture(record->field("icon").get<std::string>() + ".png");
    DungeonViewHelper::setVisible(*this, "award_prompt", record->canGetAward());
    const std::string name = record->field("name").is_string() ? record->field("name").get<std::string>() : "";
    DungeonViewHelper::setText(*this, "name",
                               format("第%s章 %s", DungeonViewHelper::number(record->attributes(), "id"), name));
    // Won stars over the chapter's total: 7 won of 30 gives "7/30".
    DungeonViewHelper::setText(
        *this, "stars_text",
        format("%d/%s", record->stars(), DungeonViewHelper::number(record->attributes(), "all_star")));
}

}  // namespace qz
