/*
 * Fills the equipment icon's layout nodes from one record. The constructor only loads the layout;
 * `loadInfo` stores a completed copy in `record` and draws every part from it, and may be called
 * again for another item. `setQuality` redraws just the frame.
 */
#include "views/common/EquipBox.h"

#include <array>

#include "views/CcbMap.h"
#include "views/common/WidgetArt.h"

namespace qz {

void EquipBox::registerClass() {
    if (!ccb_map().has("EquipBox")) ccb_map().add<EquipBox>("EquipBox");
}

EquipBox::EquipBox(const Json& options) : CCBView(options) {
    loadCCB(kLayout);
}

std::optional<std::string> EquipBox::typeMark(const Json& type) {
    static constexpr std::array<const char*, 6> kMarks = {"cloth",  "helmat",   "necklece",
                                                          "weapon", "treasure", "alpaca"};
    const auto t = WidgetArt::whole(type);
    if (!t || *t < 2 || *t > 7) return std::nullopt;
    // Type 2 is index 0, so type 4 gives "mark_necklece.png". The names go into the path as
    // spelled here; respelling one asks for a different file.
    return std::string("res/ui/icons/mark_") + kMarks[static_cast<std::size_t>(*t - 2)] + ".png";
}

EquipBox& EquipBox::loadInfo(const Json& given) {
    record = WidgetArt::completed(given, {{"quality", 2}});
    const Json icon = WidgetArt::field(record, "icon");
    WidgetArt::show(*this, "equip_sp",
                    icon.is_string() ? std::optional(icon.get<std::string>() + ".png") : std::nullopt);
    WidgetArt::show(*this, "bg_sp", WidgetArt::frame("ui/bds/cardwins_", "-abcdd", record["quality"]));
    setQuality(record["quality"]);
    const Json strong = WidgetArt::field(record, "strongNum");
    WidgetArt::setText(*this, "stronglv_txt", "LV." + WidgetArt::text(strong));
    // Without a `strongNum` the level label is hidden, so the bare "LV." is not seen.
    WidgetArt::setVisible(*this, "stronglv_txt", !strong.is_null());
    const Json type = WidgetArt::field(record, "type");
    WidgetArt::show(*this, "type_sp", typeMark(type.is_null() ? WidgetArt::field(fields(), "base_outfit_type") : type));
    return *this;
}

void EquipBox::setQuality(const Json& quality) {
    WidgetArt::show(*this, "box_sp", WidgetArt::frame("ui/bds/weaponbox_", "-abcdd", quality));
}

}  // namespace qz
