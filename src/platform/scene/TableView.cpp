/*
 * Shows a long column of equal rows through a window, with cells just for the rows that the window
 * touches. reloadData asks the handlers for count and size, sizes the container and sets the
 * offset. An offset change leads through onContentOffsetChanged to updateCells, which moves cells
 * between live_ (by row index) and the spare queue freed_ and asks the cell handler for missing
 * rows. Apart from that, a touch listener added in onEnter turns a short press on one row into a
 * call of the touched handler.
 */
#include "platform/scene/TableView.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Director.h"
#include "platform/touch/EventDispatcher.h"

namespace platform {

namespace {
// Keeps a row on an exact boundary of the view out of the live range.
constexpr double kEdge = 1e-9;
}  // namespace

std::shared_ptr<TableView> TableView::create(const Size& viewSize) {
    auto table = make<TableView>();
    table->setViewSize(viewSize);
    table->setDirection(Direction::Vertical);
    table->setContentSize(viewSize);
    table->setTouchEnabled(true);
    return table;
}

TableView::TableView() {
    // The rows' own touches must reach the nodes behind the table (the list's tap).
    setSwallowTouches(false);
}

TableView::~TableView() = default;

void TableView::clearHandlers() {
    cellSize_ = {};
    cellAtIndex_ = {};
    numberOfCells_ = {};
    cellTouched_ = {};
}

// The container's y grows upwards, so top-down counts from its top edge: with height 500 and rows
// of 50, row 0 is at 450 and row 9 at 0.
Vec2 TableView::offsetFromIndex(std::size_t idx) const {
    const double h = size_.height;
    if (fillOrder_ == FillOrder::TopDown) {
        return {0, getContainerSize().height - static_cast<double>(idx + 1) * h};
    }
    return {0, static_cast<double>(idx) * h};
}

void TableView::recycle(const TableViewCellPtr& cell) {
    cell->removeFromParentAndCleanup(true);
    cell->reset();
    // Never more spare cells than rows fit in the view.
    const double h = size_.height;
    // The extra one is for a view that cuts a row at both ends: a view of 480 with rows of 100
    // keeps up to 6. Before a row height is known nothing is kept.
    const std::size_t keep = h > 0 ? static_cast<std::size_t>(std::ceil(getViewSize().height / h)) + 1 : 0;
    if (freed_.size() < keep) freed_.push_back(cell);
}

TableViewCellPtr TableView::dequeueCell() {
    if (freed_.empty()) return nullptr;
    TableViewCellPtr cell = freed_.front();
    freed_.pop_front();
    return cell;
}

TableViewCellPtr TableView::cellAtIndex(std::size_t idx) const {
    const auto found = live_.find(idx);
    return found == live_.end() ? nullptr : found->second;
}

void TableView::reloadData() {
    const double oldHeight = getContainerSize().height;
    const Vec2 oldOffset = getContentOffset();
    while (!live_.empty()) {
        // This copy keeps the cell alive, since erasing the entry drops the map's own reference
        // before recycle uses it.
        TableViewCellPtr cell = live_.begin()->second;
        live_.erase(live_.begin());
        recycle(cell);
    }
    count_ = numberOfCells_ ? numberOfCells_(*this) : 0;
    size_ = cellSize_ ? cellSize_(*this) : Size();
    const Size view = getViewSize();
    const double rows = size_.height > 0 ? static_cast<double>(count_) * size_.height : 0;
    // Being at least as tall as the view keeps view.height - height at or below 0, which the clamp
    // below needs for its lower limit.
    const double height = std::max(view.height, rows);
    setContentSize({size_.width, height});

    double y = oldOffset.y;
    if (fillOrder_ == FillOrder::TopDown) {
        // At the top the offset is view.height - oldHeight, so the rest is the distance scrolled.
        // With a view of 300, height 1000 and offset -600 it is 100; if the new height is 1200, y
        // becomes -800.
        const double fromTop = laidOut_ ? std::max(0.0, oldHeight + oldOffset.y - view.height) : 0;
        y = view.height - height + fromTop;
    }
    y = std::clamp(y, view.height - height, 0.0);
    // Must be set before the offset, because updateCells does nothing until it is.
    laidOut_ = true;
    setContentOffset({oldOffset.x, y}, false);  // fills the rows in view
}

void TableView::onContentOffsetChanged() {
    updateCells();
}

void TableView::updateCells() {
    // A nested call, such as one caused by a handler that scrolls, returns here and leaves live_
    // to the loops already running.
    if (updating_ || !laidOut_) return;
    // A handler that throws must not leave the table frozen.
    struct Updating {
        bool& flag;
        explicit Updating(bool& f) : flag(f) { flag = true; }
        ~Updating() { flag = false; }
    } updating(updating_);
    const double h = size_.height;
    std::size_t first = 1;
    std::size_t last = 0;  // empty unless rows are in view
    if (count_ > 0 && h > 0) {
        const double lo = -getContentOffset().y;  // the view's window in the container
        const double hi = lo + getViewSize().height;
        double top = 0;
        double bottom = 0;
        if (fillOrder_ == FillOrder::TopDown) {
            const double height = getContainerSize().height;
            // With height 1000, rows of 50 and a window from 700 to 1000 this gives rows 0 to 5.
            // Without kEdge a quotient rounded just above 6 would add row 6.
            top = std::floor((height - hi) / h + kEdge);
            bottom = std::ceil((height - lo) / h - kEdge) - 1;
        } else {
            top = std::floor(lo / h + kEdge);
            bottom = std::ceil(hi / h - kEdge) - 1;
        }
        // Limited while still double: a negative value cannot be cast to an unsigned index.
        top = std::max(top, 0.0);
        bottom = std::min(bottom, static_cast<double>(count_) - 1);
        if (top <= bottom) {
            first = static_cast<std::size_t>(top);
            last = static_cast<std::size_t>(bottom);
        }
    }
    const bool any = first <= last;
    // Rows that left are recycled before new ones are asked for, so the handler can dequeue those
    // same cells.
    while (!live_.empty() && (!any || live_.begin()->first < first)) {
        TableViewCellPtr cell = live_.begin()->second;
        live_.erase(live_.begin());
        recycle(cell);
    }
    // With no rows in view the loop above has already emptied live_, so last is not used as a
    // limit then.
    while (!live_.empty() && live_.rbegin()->first > last) {
        TableViewCellPtr cell = std::prev(live_.end())->second;
        live_.erase(std::prev(live_.end()));
        recycle(cell);
    }
    if (any && cellAtIndex_) {
        for (std::size_t idx = first; idx <= last; ++idx) {
            if (live_.count(idx)) continue;
            TableViewCellPtr cell = cellAtIndex_(*this, idx);
            // A null cell leaves the row blank; as it is not in live_, the next update asks for it
            // again.
            if (!cell) continue;
            cell->setIdx(idx);
            cell->setAnchorPoint({0, 0});
            cell->setPosition(offsetFromIndex(idx));
            if (!cell->getParent()) addChild(cell);
            live_[idx] = cell;
        }
    }
}

std::optional<std::size_t> TableView::rowAt(const Vec2& worldPoint) const {
    const double h = size_.height;
    if (count_ == 0 || h <= 0) return std::nullopt;
    const Vec2 p = getContainer()->convertToNodeSpace(worldPoint);
    if (p.x < 0 || p.x > size_.width) return std::nullopt;
    // Top-down measures from the top edge: height 1000 and p.y 930 give 70, which is row 1 for
    // rows of 50.
    const double fromStart = fillOrder_ == FillOrder::TopDown ? getContainerSize().height - p.y : p.y;
    if (fromStart < 0) return std::nullopt;
    const auto row = static_cast<std::size_t>(std::floor(fromStart / h));
    if (row >= count_) return std::nullopt;
    return row;
}

void TableView::addCellListener() {
    if (cellListener_ && cellListener_->isRegistered()) return;
    cellListener_ = EventListenerTouchOneByOne::create();
    // Owned by this node and dropped at its cleanup, so `this` cannot dangle.
    cellListener_->onTouchBegan = [this](Touch& touch, Event&) {
        // One press at a time: a second finger is refused until the first has ended or been
        // cancelled.
        if (press_ || !isTouchEnabled()) return false;
        for (const Node* n = this; n; n = n->getParent()) {
            if (!n->isVisible()) return false;
        }
        // The container reaches beyond the view, so a point outside the view could otherwise still
        // hit a row.
        if (!getViewRect().containsPoint(touch.getLocation())) return false;
        press_ = Press{touch.getId(), touch.getLocation(), rowAt(touch.getLocation()), false};
        return true;
    };
    cellListener_->onTouchMoved = [this](Touch& touch, Event&) {
        // The flag stays set, so a finger that travels too far and comes back still touches no
        // cell.
        if (press_ && press_->id == touch.getId() && touch.getLocation().distance(press_->start) >= kTouchMoveLimit) {
            press_->moved = true;
        }
    };
    cellListener_->onTouchEnded = [this](Touch& touch, Event&) {
        if (!press_ || press_->id != touch.getId()) return;
        const Press press = *press_;
        // Cleared before the handler runs, so a handler that reloads or throws leaves no press
        // behind.
        press_.reset();
        if (press.moved || touch.getLocation().distance(press.start) >= kTouchMoveLimit || !press.row) return;
        // The rows may have scrolled or been reloaded under a still finger, so the release must
        // find the same row.
        if (rowAt(touch.getLocation()) != press.row) return;
        TableViewCellPtr cell = cellAtIndex(*press.row);
        if (cell && cellTouched_) {
            const CellTouchedHandler handler = cellTouched_;  // it may replace the handlers
            handler(*this, *cell);
        }
    };
    cellListener_->onTouchCancelled = [this](Touch& touch, Event&) {
        if (press_ && press_->id == touch.getId()) press_.reset();
    };
    Director::shared().eventDispatcher().addEventListenerWithSceneGraphPriority(cellListener_, this);
}

void TableView::onEnter() {
    ScrollView::onEnter();
    // A press left over from before the table was last taken away would make onTouchBegan refuse
    // every new one.
    press_.reset();
    addCellListener();
}

}  // namespace platform
