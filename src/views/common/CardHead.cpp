/*
 * Draws a hero record into the head widget: picture, two quality frames, career icon, level and
 * name. Quality, career and name have defaults; the picture and the level may be missing and are
 * handled one by one.
 */
#include "views/common/CardHead.h"

#include "platform/scene/Label.h"
#include "views/CcbMap.h"
#include "views/common/WidgetArt.h"

namespace qz {

void CardHead::registerClass() {
    if (!ccb_map().has("CardHead")) ccb_map().add<CardHead>("CardHead");
}

CardHead::CardHead(const Json& options) : CCBView(options) {
    loadCCB(kLayout);
    if (options.is_object() && options.contains("icon_head")) loadInfo(options);
}

CardHead& CardHead::loadInfo(const Json& given) {
    record = WidgetArt::completed(given, {{"quality", 2}, {"career", 1}, {"name", ""}});
    const Json head = WidgetArt::field(record, "icon_head");
    // Without a string here the picture already shown stays, also when the widget is loaded again
    // for another hero.
    if (head.is_string()) setHead(head.get<std::string>());
    WidgetArt::show(*this, "bg_sp", WidgetArt::frame("ui/bds/cardwins_", "-abcd-", record["quality"]));
    WidgetArt::show(*this, "bd_sp", WidgetArt::frame("ui/bds/weaponbox_", "-abcd-", record["quality"]));
    WidgetArt::show(*this, "icon_sp", WidgetArt::careerIcon(record["career"]));
    const Json level = WidgetArt::field(record, "level");
    WidgetArt::setText(*this, "lv_txt", "LV." + WidgetArt::text(level));
    // Visibility is set on each load, so a record with a level shows the label again even after
    // hideLv, and one without a level hides the bare "LV." text.
    WidgetArt::setVisible(*this, "lv_txt", !level.is_null());
    if (const auto name = getNode<platform::Label>("name")) {
        name->setString(WidgetArt::text(record["name"]));
        WidgetArt::nameColor(*name, record["quality"]);
    }
    return *this;
}

void CardHead::setHead(const std::string& path) {
    if (path.empty()) return;
    WidgetArt::show(*this, "head_sp", path + ".png");
}

void CardHead::hideLv() {
    WidgetArt::setVisible(*this, "lv_txt", false);
}

void CardHead::showName() {
    WidgetArt::setVisible(*this, "name", true);
}

}  // namespace qz
