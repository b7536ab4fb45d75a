/*
 * Turns the reward options into a merged item list and lays it out as a grid of cells, each an
 * icon above its name. The constructor takes the list from awards or parses it from award, passes
 * it through mergeItems and hands the result to the grid builder with viewConf. Afterwards the
 * list is cut to the number of cells the grid holds.
 */
#include "views/common/RewardGridBox.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "data/Common.h"
#include "data/TableMetaHelper.h"
#include "platform/scene/Label.h"
#include "views/common/TreasureBox.h"
#include "views/common/WidgetArt.h"
#include "views/common/helper.h"

namespace qz {

// Two entries with id 7 and counts 2 and 3 become one with count 5, whose other fields are those
// of the first. Anything but an array gives an empty list.
Json RewardGridBox::mergeItems(const Json& given) {
    Json merged = Json::array();
    if (!given.is_array()) return merged;
    for (const Json& item : given) {
        // A count that cannot be read as a number drops the item, just as 0 does.
        const auto count = TableMetaHelper::numberOf(WidgetArt::field(item, "count"));
        if (!count || *count <= 0) continue;
        const Json id = WidgetArt::field(item, "id");
        bool added = false;
        for (Json& seen : merged) {
            if (seen["id"] != id) continue;
            const double sum = *TableMetaHelper::numberOf(seen["count"]) + *count;
            // Whole counts stay whole numbers.
            if (std::floor(sum) == sum && std::abs(sum) < 9e15) {
                // Below 9e15 a double holds every whole number exactly, so the cast loses nothing;
                // 1.5 + 1.5 is stored as the integer 3.
                seen["count"] = static_cast<std::int64_t>(sum);
            } else {
                seen["count"] = sum;
            }
            added = true;
            break;
        }
        if (!added) merged.push_back(item);  // a copy: the caller's list keeps its counts
    }
    return merged;
}

RewardGridBox::RewardGridBox(const Json& options) : BaseView(options) {
    Json& f = fields();
    Json given;
    // When both options are given, awards wins; a null counts as absent.
    if (f.contains("awards") && !f["awards"].is_null()) {
        given = f["awards"];
    } else if (f.contains("award") && !f["award"].is_null()) {
        given = common::parseRewardItems(f["award"]);
    } else {
        throw Error("RewardGridBox: the options give neither awards nor award");
    }
    const double fontSize = f.contains("fontSize") && f["fontSize"].is_number() ? f["fontSize"].get<double>() : 18;
    const std::string policy =
        f.contains("sizePolicy") && f["sizePolicy"].is_string() ? f["sizePolicy"].get<std::string>() : "fixed";
    if (!f.contains("viewConf") || !f["viewConf"].is_object())
        f["viewConf"] = {{"size", {5, 2}}, {"spacing", {30, 20}}};
    items = mergeItems(given);
    Json& conf = f["viewConf"];
    grid = helper::newGridBox(
        items, conf,
        [fontSize](const Json& item, int, platform::Node&) {
            auto label = helper::newLabel(WidgetArt::text(WidgetArt::field(item, "name")), fontSize);
            const double labelHeight = label->getContentSize().height;
            auto cell = platform::Node::create();
            // The cell is taller than the icon by the label's height: a label 20 high sits at the
            // bottom and the icon starts at y = 20.
            cell->setContentSize({TreasureBox::kWidth, TreasureBox::kHeight + labelHeight});
            label->setAnchorPoint({0.5, 0});
            label->setPosition(TreasureBox::kWidth / 2, 0);
            cell->addChild(label);
            auto icon = CCBLayer::create<TreasureBox>(item);
            icon->setAnchorPoint({0, 0});
            icon->setPosition(0, labelHeight);
            cell->addChild(icon);
            return helper::GridCell{cell, 0};
        },
        policy);
    // At most columns x rows are shown.
    const std::size_t shown = grid->getChildrenCount();
    // With 12 items and 10 cells in the grid, the last 2 items go.
    if (items.size() > shown) items.erase(items.begin() + static_cast<std::ptrdiff_t>(shown), items.end());
    addChild(grid);
    setContentSize(grid->getContentSize());
}

}  // namespace qz
