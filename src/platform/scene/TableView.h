#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/scene/ScrollView.h"
#include "platform/scene/TableViewCell.h"

namespace platform {

// A vertical scroll view of equal rows that keeps only the rows in view as live cells. Four
// handlers feed it: the cell size, the cell at an index (made anew or taken from dequeueCell),
// the number of cells and the cell touched. Count and size are asked at reloadData; rows are
// placed from the top (index 0 at the top) or from the bottom.
class TableView : public ScrollView {
public:
    enum class FillOrder { TopDown, BottomUp };
    // A touch that travels this far from where it began touches no cell.
    static constexpr double kTouchMoveLimit = 5;

    using CellSizeHandler = std::function<Size(TableView& table)>;
    using CellAtIndexHandler = std::function<TableViewCellPtr(TableView& table, std::size_t idx)>;
    using NumberOfCellsHandler = std::function<std::size_t(TableView& table)>;
    using CellTouchedHandler = std::function<void(TableView& table, TableViewCell& cell)>;

    static std::shared_ptr<TableView> create(const Size& viewSize);
    TableView();
    ~TableView() override;
    const char* kindName() const override { return "TableView"; }

    void setCellSizeHandler(CellSizeHandler handler) { cellSize_ = std::move(handler); }
    void setCellAtIndexHandler(CellAtIndexHandler handler) { cellAtIndex_ = std::move(handler); }
    void setNumberOfCellsHandler(NumberOfCellsHandler handler) { numberOfCells_ = std::move(handler); }
    void setCellTouchedHandler(CellTouchedHandler handler) { cellTouched_ = std::move(handler); }
    // Drops all four (an owner going away calls it).
    void clearHandlers();

    void setVerticalFillOrder(FillOrder order) { fillOrder_ = order; }
    FillOrder getVerticalFillOrder() const { return fillOrder_; }

    // Recycles every live cell (other children of the container stay), asks count and size again,
    // sizes the container (at least as tall as the view) and fills the rows in view. The first
    // reload shows the top; later ones keep the distance scrolled from the top (top-down) or the
    // offset (bottom-up), within the new limits.
    void reloadData();
    // A cell from the reuse queue, or null when it is empty.
    TableViewCellPtr dequeueCell();
    // The live cell of that row; null for a row out of view.
    TableViewCellPtr cellAtIndex(std::size_t idx) const;
    std::size_t liveCellCount() const { return live_.size(); }
    std::size_t numberOfCells() const { return count_; }
    const Size& cellSize() const { return size_; }
    // The lower left corner of a row in the container.
    Vec2 offsetFromIndex(std::size_t idx) const;

    void onEnter() override;

protected:
    void onContentOffsetChanged() override;

private:
    void updateCells();
    void recycle(const TableViewCellPtr& cell);
    std::optional<std::size_t> rowAt(const Vec2& worldPoint) const;
    void addCellListener();

    CellSizeHandler cellSize_;
    CellAtIndexHandler cellAtIndex_;
    NumberOfCellsHandler numberOfCells_;
    CellTouchedHandler cellTouched_;
    FillOrder fillOrder_ = FillOrder::TopDown;

    std::map<std::size_t, TableViewCellPtr> live_;
    std::deque<TableViewCellPtr> freed_;
    std::size_t count_ = 0;
    Size size_;
    bool laidOut_ = false;
    bool updating_ = false;

    std::shared_ptr<EventListenerTouchOneByOne> cellListener_;
    struct Press {
        int id = 0;
        Vec2 start;
        std::optional<std::size_t> row;
        bool moved = false;
    };
    std::optional<Press> press_;
};

using TableViewPtr = std::shared_ptr<TableView>;

}  // namespace platform
