#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "platform/scene/ScrollView.h"
#include "platform/scene/TableView.h"
#include "views/BaseView.h"

namespace qz {

// A vertical, cell-reusing list in place of a layout's scroll view: rows of `row_cells` item
// nodes side by side, made by the screen's cell maker. Item indexes count from 1, rows from 0.
// Raises "tableCellTouched" (item, index, cell) for a tapped row, its first item, and then
// "nodeInCellTouched" (item, index, node) for the item node under the same tap.
class TableListView : public BaseView {
    QZ_CLASS(TableListView, BaseView)

    using CellMaker = std::function<platform::NodePtr(const Json& item, int index, platform::TableView& table)>;
    // The field of an item node that holds its column (from 1): a column whose maker gave nothing
    // leaves no node, so a child's position in the cell is not its column.
    static constexpr const char* kColumnField = "__cell_column";

    // A list of the class T in the scroll view's place; null (and the scroll view stays) when the
    // scroll view is not vertical.
    template <class T = TableListView>
    static std::shared_ptr<T> replaceCCB(const platform::ScrollViewPtr& scrollView) {
        if (!scrollView || scrollView->getDirection() != platform::ScrollView::Direction::Vertical) return nullptr;
        auto list = BaseView::create<T>();
        list->replaceScrollView(*scrollView);
        return list;
    }

    explicit TableListView(const Json& options = Json::object());
    ~TableListView() override;

    // Both take effect at the next load.
    void setOffset(std::optional<double> gap = std::nullopt);
    void setRowCells(std::optional<int> count = std::nullopt);
    // Fills the table from the items; the maker is called once for item 1 to measure the item size.
    virtual void load(const Json& items, CellMaker maker);

    // The lower edge of a row (counted from 1) in the scrolling container.
    double getCellPosition(int row) const;
    // Scrolls the row's upper edge to the view's upper edge (never past the top).
    void focusCell(int row, bool animated = false);

    // The table view's data source.
    platform::Size cellSizeForTable() const { return row_size; }
    std::size_t numberOfCellsInTableView() const;
    virtual platform::TableViewCellPtr tableCellAtIndex(platform::TableView& table, std::size_t idx);
    void tableCellTouched(platform::TableView& table, platform::TableViewCell& cell);
    // The list node's own tap, after the table's report of the same touch.
    void onTap(const platform::Touch* touch);

    void onNodeCleanup() override;

    // The item at an index from 1 (null outside the list).
    Json itemAt(int index) const;
    int itemCount() const;

    platform::TableViewPtr view;
    Json data_list = Json::array();
    CellMaker cell_func;
    platform::Size item_size;
    platform::Size row_size;
    double offsetX = 1;
    int row_cells = 1;
    std::weak_ptr<platform::TableViewCell> touchedCell;

protected:
    // The column (from 1) an item node of a cell stands in; 0 for a node the list did not place.
    static int columnOf(const platform::Node& node);

private:
    void replaceScrollView(platform::ScrollView& scrollView);
};

}  // namespace qz
