/*
 * Shows a list of items as table rows, each holding up to row_cells nodes from the cell maker. A
 * load stores the items, measures one sample node, derives the row size and reloads the table,
 * which calls back for the row count, row size and cells. A touch passes through in two steps: the
 * table's report remembers the row, then the list's own tap finds the item node inside it. Both
 * steps turn row and column into an item index counted from 1.
 */
#include "views/common/TableListView.h"

#include <algorithm>
#include <cmath>

#include "lib/Display.h"
#include "lib/Log.h"
#include "lib/ScrollViewExt.h"

namespace qz {

TableListView::TableListView(const Json& options) : BaseView(options) {}

TableListView::~TableListView() {
    // The handlers point at this list; the table may outlive it in someone's hands.
    if (view) view->clearHandlers();
}

// Uses shared_from_this, so the list must already be held by a shared pointer; replaceCCB
// therefore calls it after creation instead of the constructor doing it.
void TableListView::replaceScrollView(platform::ScrollView& scrollView) {
    const platform::Size size = scrollView.getViewSize();
    setContentSize(size);
    view = platform::TableView::create(size);
    view->setAnchorPoint({0, 0});
    view->setPosition(0, 0);
    addChild(view);

    display::copyNodeInfo(*this, scrollView);
    if (platform::Node* parent = scrollView.getParent()) {
        parent->addChild(shared_from_this(), getLocalZOrder());
        parent->removeChild(&scrollView);
    }

    ScrollViewExt::extend(view);
    ScrollViewExt(view).initBar();
    view->setVerticalFillOrder(platform::TableView::FillOrder::TopDown);
    view->setCellTouchedHandler([this](platform::TableView& t, platform::TableViewCell& c) { tableCellTouched(t, c); });
    view->setCellSizeHandler([this](platform::TableView&) { return cellSizeForTable(); });
    view->setCellAtIndexHandler([this](platform::TableView& t, std::size_t idx) { return tableCellAtIndex(t, idx); });
    view->setNumberOfCellsHandler([this](platform::TableView&) { return numberOfCellsInTableView(); });
    NodeExt(*this).listenTap([this](const platform::Touch* touch) { onTap(touch); });
}

void TableListView::setOffset(std::optional<double> gap) {
    offsetX = gap.value_or(1);
}

void TableListView::setRowCells(std::optional<int> count) {
    // At least 1, because numberOfCellsInTableView divides by it.
    row_cells = std::max(1, count.value_or(1));
}

int TableListView::itemCount() const {
    return data_list.is_array() ? static_cast<int>(data_list.size()) : 0;
}

Json TableListView::itemAt(int index) const {
    if (index < 1 || index > itemCount()) return nullptr;
    return data_list[static_cast<std::size_t>(index - 1)];
}

void TableListView::load(const Json& items, CellMaker maker) {
    data_list = items.is_array() ? items : Json::array();
    if (data_list.empty()) {
        // An empty load keeps the earlier maker and sizes; the reload finds a row count of 0.
        if (view) view->reloadData();
        return;
    }
    cell_func = std::move(maker);
    if (view && cell_func) {
        // Measures only: this node is not shown.
        if (platform::NodePtr sample = cell_func(data_list[0], 1, *view)) {
            item_size = sample->getContentSize();
        } else {
            printError("cell node create failed:%s", 1);
        }
    }
    const double cells = row_cells;
    // Needed before reloadData, as the table's size handler returns it. Items 100 wide, 3 in a row
    // with a gap of 1, give 302: three widths and two gaps. When the sample fails, the earlier
    // item size is used.
    row_size = platform::Size(item_size.width * cells + (cells - 1) * offsetX, item_size.height);
    if (view) view->reloadData();
}

std::size_t TableListView::numberOfCellsInTableView() const {
    const int n = itemCount();
    // Rounds up so that a partly filled last row counts: 7 items at 3 in a row give (7 + 2) / 3 =
    // 3 rows.
    return static_cast<std::size_t>((n + row_cells - 1) / row_cells);
}

double TableListView::getCellPosition(int row) const {
    const double h = row_size.height;
    if (view && view->getVerticalFillOrder() == platform::TableView::FillOrder::BottomUp) return (row - 1) * h;
    const double content = view ? view->getContainerSize().height : 0;
    // Top-down rows are measured from the container's upper edge, while y grows upwards: in a
    // container 500 high with rows of 100, row 1 lies at 400 and row 5 at 0.
    return content - row * h;
}

void TableListView::focusCell(int row, bool animated) {
    if (!view) return;
    // In that container with a view 300 high, row 2 has its upper edge at 400, so the offset is
    // -100. Row 5 would give 200, and the cap at 0 stops the list at its end.
    const double y = std::min(0.0, view->getViewSize().height - (getCellPosition(row) + row_size.height));
    view->setContentOffset({view->getContentOffset().x, y}, animated);
}

int TableListView::columnOf(const platform::Node& node) {
    const Json& fields = node.fields();
    if (!fields.is_object()) return 0;
    const auto found = fields.find(kColumnField);
    return found != fields.end() && found->is_number_integer() ? found->get<int>() : 0;
}

platform::TableViewCellPtr TableListView::tableCellAtIndex(platform::TableView& table, std::size_t idx) {
    platform::TableViewCellPtr cell = table.dequeueCell();
    if (cell) {
        // A reused cell still holds the nodes of the row it showed before.
        cell->removeAllChildren();
    } else {
        cell = platform::TableViewCell::create();
    }
    const int n = itemCount();
    for (int i = 1; i <= row_cells; ++i) {
        const int k = static_cast<int>(idx) * row_cells + i;
        if (k > n) break;
        platform::NodePtr node = cell_func ? cell_func(data_list[static_cast<std::size_t>(k - 1)], k, table) : nullptr;
        if (!node) {
            printError("cell node create failed:%s", k);
            // The gap stays: later nodes are placed by their column i, not by how many nodes the
            // cell has.
            continue;
        }
        node->setAnchorPoint({0, 0});
        node->setPosition((i - 1) * (item_size.width + offsetX), 0);
        if (!node->fields().is_object()) node->fields() = Json::object();
        node->fields()[kColumnField] = i;
        cell->addChild(node);
    }
    cell->setContentSize(item_size);
    return cell;
}

void TableListView::tableCellTouched(platform::TableView&, platform::TableViewCell& cell) {
    const int k = static_cast<int>(cell.getIdx()) * row_cells + 1;
    auto held = std::static_pointer_cast<platform::TableViewCell>(cell.shared_from_this());
    // Held weakly for onTap, so a cell freed in between is found as null there and the tap is
    // dropped.
    touchedCell = held;
    emit("tableCellTouched", itemAt(k), k, held);
}

void TableListView::onTap(const platform::Touch* touch) {
    // Only the row the table reported for this very tap: a tap it did not report names nothing.
    platform::TableViewCellPtr cell = touchedCell.lock();
    // Cleared before the checks below, so one report serves one tap at most.
    touchedCell.reset();
    if (!cell || !touch || cell->getIdx() == platform::TableViewCell::kNoIdx) return;
    // In the cell's own space, the one its children's bounding boxes are in.
    const platform::Vec2 p = cell->convertTouchToNodeSpace(*touch);
    const auto children = cell->getChildren();
    for (const platform::NodePtr& child : children) {
        if (!child->getBoundingBox().containsPoint(p)) continue;
        const int column = columnOf(*child);
        if (column < 1) continue;
        const int k = static_cast<int>(cell->getIdx()) * row_cells + column;
        // A listener of "tableCellTouched" may have loaded a shorter list by now, so the index is
        // checked again.
        if (k <= itemCount()) emit("nodeInCellTouched", itemAt(k), k, child);
        return;
    }
}

void TableListView::onNodeCleanup() {
    data_list = Json::array();
    // Letting go of the maker also frees whatever it captured.
    cell_func = {};
    touchedCell.reset();
    BaseView::onNodeCleanup();
}

}  // namespace qz
