/*
 * Draws one reward icon in two passes: loadInfo merges the given configuration over a copy of the
 * widget's fields and works out the picture and both quality frames from it, then keeps the merge
 * and writes the outlets. Fields thus carry over from one call to the next, and a bad
 * configuration is refused before the widget changes. The constructor has to fill the defaults and
 * load the layout before the first loadInfo.
 */
#include "views/common/TreasureBox.h"

#include "lib/Log.h"
#include "lib/Utils.h"
#include "views/CcbMap.h"
#include "views/common/WidgetArt.h"

namespace qz {

void TreasureBox::registerClass() {
    if (!ccb_map().has("TreasureBox")) ccb_map().add<TreasureBox>("TreasureBox");
}

TreasureBox::TreasureBox(const Json& options) : CCBView(options) {
    // With quality 2 as the default, an options table that holds just an icon still finds both
    // frames.
    fields() = WidgetArt::completed(fields(), {{"quality", 2}, {"strongNum", 0}});
    loadCCB(kLayout);
    if (options.is_object() && options.contains("icon")) loadInfo(options);
}

TreasureBox& TreasureBox::loadInfo(const Json& config, const std::string& sequence) {
    // Every check comes before the first change, so a refused configuration leaves the icon as it was.
    if (!config.is_object()) throw Error("config must be a table");
    Json merged = fields();
    for (const auto& [key, value] : config.items()) merged[key] = value;
    const Json icon = WidgetArt::field(merged, "icon");
    if (!icon.is_string() || icon.get<std::string>().empty()) throw Error("icon property not set");
    const std::string picture = imgFullpath(icon.get<std::string>());
    const Json quality = merged["quality"];
    const auto background = WidgetArt::frame("ui/bds/cardwins_", "aabcdd", quality);
    const auto box = WidgetArt::frame("ui/bds/weaponbox_", "aabcdd", quality);
    if (!background || !box)
        throw Error("quality not defined:" + (quality.is_string() ? quality.get<std::string>() : quality.dump()));

    // From here on the outlets read the merged fields, so a count left out of `config` shows the
    // earlier one again.
    fields() = std::move(merged);
    const std::string shown = sequence.empty() ? "count" : sequence;
    runAnimation(shown);
    if (shown == "info") {
        WidgetArt::setText(*this, "lv_txt", "LV." + WidgetArt::text(fields()["strongNum"]));
        std::string kind;
        if (const auto mark = WidgetArt::kindMark(WidgetArt::field(fields(), "baseOutfit.id"), &kind)) {
            WidgetArt::show(*this, "mark_sp", mark);
        } else {
            printError("object type not defined in TYPE_ICON_MAP:%s", kind);
        }
    }
    WidgetArt::show(*this, "head_sp", picture);
    WidgetArt::setText(*this, "count", WidgetArt::text(WidgetArt::field(fields(), "count")));
    WidgetArt::show(*this, "bg_sp", background);
    WidgetArt::show(*this, "box_sp", box);
    return *this;
}

void TreasureBox::hideLv() {
    WidgetArt::setVisible(*this, "lv_txt", false);
}

}  // namespace qz
