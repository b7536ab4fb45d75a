/*
 * Keeps a multi-selection on top of the base list: an item tap arrives as "nodeInCellTouched",
 * toggles a record of index and item, and goes out as "itemStateChanged". A load resets the
 * selection, adds the preselection and only then runs the base load. That order matters because
 * the base load refreshes the table, and the rows it builds read the selection to mark their new
 * nodes.
 */
#include "views/common/TableListSelectView.h"

#include <algorithm>

#include "lib/EventArgs.h"

namespace qz {

TableListSelectView::TableListSelectView(const Json& options) : TableListView(options) {
    bind("nodeInCellTouched", [this](BaseClass&, const Args& a) {
        onItemNodeTouched(arg<Json>(a, 0, "nodeInCellTouched", "item"), arg<int>(a, 1, "nodeInCellTouched", "index"),
                          arg<platform::NodePtr>(a, 2, "nodeInCellTouched", "node"));
    });
}

void TableListSelectView::startLoad(const Json& items) {
    // The preselection searches data_list through itemAt and itemCount, so the new items must be
    // in place before the base load stores them again.
    data_list = items.is_array() ? items : Json::array();
    selectedItems.clear();
}

void TableListSelectView::load(const Json& items, CellMaker maker) {
    startLoad(items);
    TableListView::load(items, std::move(maker));
}

void TableListSelectView::load(const Json& items, const FieldValues& preselection, CellMaker maker) {
    startLoad(items);
    setSelected(preselection.values, preselection.field);
    TableListView::load(items, std::move(maker));
}

void TableListSelectView::load(const Json& items, const std::vector<int>& indices, CellMaker maker) {
    startLoad(items);
    setSelected(indices);
    TableListView::load(items, std::move(maker));
}

void TableListSelectView::load(const Json& items, const std::vector<Selection>& records, CellMaker maker) {
    startLoad(items);
    setSelected(records);
    TableListView::load(items, std::move(maker));
}

bool TableListSelectView::isSelected(int index) const {
    return std::any_of(selectedItems.begin(), selectedItems.end(),
                       [&](const Selection& s) { return s.index == index; });
}

void TableListSelectView::onItemNodeTouched(const Json& item, int index, const platform::NodePtr& node) {
    const auto found =
        std::find_if(selectedItems.begin(), selectedItems.end(), [&](const Selection& s) { return s.index == index; });
    bool state = false;
    if (found != selectedItems.end()) {
        // Checked before the limit, so a full selection can still shrink. With a limit of 2 and
        // items 1 and 4 selected, a tap on 4 removes it, while a tap on 5 changes nothing and
        // raises no event.
        selectedItems.erase(found);
    } else if (maxSelNum && static_cast<int>(selectedItems.size()) >= *maxSelNum) {
        return;  // at the limit: the screen shows it if it wants to
    } else {
        selectedItems.push_back({index, item});
        state = true;
    }
    emit("itemStateChanged", state, item, index, node);
}

Json TableListSelectView::getSelected(const std::string& field) const {
    Json out = Json::array();
    for (const Selection& s : selectedItems) {
        // An item without the field gives null, so the result keeps the length and order of the
        // selection.
        out.push_back(s.data.is_object() && s.data.contains(field) ? s.data[field] : Json());
    }
    return out;
}

void TableListSelectView::setSelected(const Json& values, const std::string& field) {
    if (!values.is_array()) return;
    for (const Json& value : values) {
        for (int k = 1; k <= itemCount(); ++k) {
            // Values are matched in their own order, so that order, not the list's, becomes the
            // selection order.
            const Json item = itemAt(k);
            if (item.is_object() && item.contains(field) && item[field] == value) {
                selectedItems.push_back({k, item});
                break;
            }
        }
    }
}

void TableListSelectView::setSelected(const std::vector<int>& indices) {
    for (int k : indices) {
        if (k >= 1 && k <= itemCount()) selectedItems.push_back({k, itemAt(k)});
    }
}

platform::TableViewCellPtr TableListSelectView::tableCellAtIndex(platform::TableView& table, std::size_t idx) {
    platform::TableViewCellPtr cell = TableListView::tableCellAtIndex(table, idx);
    // New nodes start unselected: show the selected ones again.
    const auto children = cell->getChildren();
    for (const platform::NodePtr& child : children) {
        const int column = columnOf(*child);
        if (column < 1) continue;
        // The same numbering as in the base list: with 3 items in a row, row 2 (from 0) and column
        // 2 give item 8.
        const int k = static_cast<int>(idx) * row_cells + column;
        if (isSelected(k)) emit("itemStateChanged", true, itemAt(k), k, child);
    }
    return cell;
}

void TableListSelectView::onNodeCleanup() {
    selectedItems.clear();
    TableListView::onNodeCleanup();
}

}  // namespace qz
