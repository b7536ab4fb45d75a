/*
 * Draws an equipment card from a record completed with defaults: quality picks both frames, the
 * star count and the name colour. `StarRating` is registered before the layout loads so that its
 * embedded node can be built, and `loadInfo` then finds it by name.
 */
#include "views/common/EquipCard.h"

#include "platform/scene/Label.h"
#include "views/CcbMap.h"
#include "views/common/StarRating.h"
#include "views/common/WidgetArt.h"

namespace qz {

void EquipCard::registerClass() {
    if (!ccb_map().has("EquipCard")) ccb_map().add<EquipCard>("EquipCard");
}

EquipCard::EquipCard(const Json& options) : CCBView(options) {
    StarRating::registerClass();  // the layout embeds one
    loadCCB(kLayout);
}

EquipCard& EquipCard::loadInfo(const Json& given) {
    record = WidgetArt::completed(given, {{"quality", 2}, {"name", ""}, {"grow", ""}});
    const Json card = WidgetArt::field(record, "card");
    // Without a card text the picture is left alone, so a reused card keeps the earlier one.
    if (card.is_string()) WidgetArt::show(*this, "equip_pic", card.get<std::string>() + ".png");
    WidgetArt::show(*this, "bg_sp", WidgetArt::frame("ui/bds/cardwin_", "-abcd-", record["quality"]));
    WidgetArt::show(*this, "bd_sp", WidgetArt::frame("ui/bds/weapon_", "-abcd-", record["quality"]));
    // A quality that is not a whole number shows 0 stars.
    if (const auto stars = getNode<StarRating>("stars"))
        stars->setStars(WidgetArt::whole(record["quality"]).value_or(0));
    WidgetArt::setText(*this, "quality_text", WidgetArt::text(record["grow"]));
    if (const auto name = getNode<platform::Label>("name_text")) {
        name->setString(WidgetArt::text(record["name"]));
        WidgetArt::nameColor(*name, record["quality"]);
    }
    return *this;
}

}  // namespace qz
