/*
 * Shows items as table rows and keeps one of them focused, with a marker sprite beside it. The
 * constructor fills in defaults and swaps the layout's scroll view for a TableListView; loadInfo
 * then stores the options, builds rows and marker, and ends in focusCell, which taps reach too.
 * The shared state lives in fields(): listData and cellIdx, which counts from 1. Without a scroll
 * view in the layout, loading and focusing do nothing.
 */
#include "views/common/ScrollListPane.h"

#include <algorithm>

#include "lib/EventArgs.h"
#include "lib/Log.h"
#include "lib/Utils.h"
#include "platform/scene/Sprite.h"
#include "views/CcbMap.h"

namespace qz {

namespace {

const char* const kLayout = "ccb/common/ScrollListPane.ccbi";

// With an inset of [8, 9], axis 0 gives 8 and axis 1 gives 9; a missing or non-numeric entry gives
// 0.
double inset(const Json& markConf, std::size_t axis) {
    const Json& insets = markConf.is_object() ? markConf.value("inset", Json()) : Json();
    return insets.is_array() && insets.size() > axis && insets[axis].is_number() ? insets[axis].get<double>() : 0;
}

}  // namespace

void ScrollListPane::registerClass() {
    if (!ccb_map().has("ScrollListPane")) ccb_map().add<ScrollListPane>("ScrollListPane");
}

ScrollListPane::ScrollListPane(const Json& options) : CCBView(options) {
    const Json defaults = {{"listData", Json::array()},
                           {"cellIdx", 1},
                           {"noEventOnload", false},
                           {"markConf", {{"img", "ui/others/arrowsmark"}, {"inset", {8, 9}}}}};
    for (const auto& [key, value] : defaults.items()) {
        // An option given as null is filled in like a missing one.
        if (!fields().contains(key) || fields()[key].is_null()) fields()[key] = value;
    }
    loadCCB(kLayout);
    scrollview = TableListView::replaceCCB(getNode<platform::ScrollView>("scrollview"));
    if (!scrollview) {
        printError("ScrollListPane: %s has no vertical scroll view \"scrollview\"", kLayout);
        return;
    }
    // A tap takes the same path as loading, but with fromTap true and never silent.
    listenTo(*scrollview, "tableCellTouched",
             [this](BaseClass&, const Args& a) { focusCell(arg<int>(a, 1, "tableCellTouched", "index"), true); });
}

int ScrollListPane::cellIdx() const {
    const Json& idx = fields().value("cellIdx", Json());
    return idx.is_number() ? idx.get<int>() : 0;
}

platform::NodePtr ScrollListPane::mark() const {
    return scrollview ? scrollview->view->getContainer()->getChildByName(kMarkName) : nullptr;
}

void ScrollListPane::loadInfo(const Json& options, CellCreate onCellCreate) {
    if (!scrollview) return;
    Json next = fields();
    apply(next, options);
    const Json& items = next["listData"];
    const bool hasItems = items.is_array() && !items.empty();
    // The marker's image is checked first, so that a missing one leaves the pane as it was.
    std::string markFile;
    // Looked up only while there is no marker: once one exists, a new img in markConf does not
    // replace it.
    if (hasItems && !mark()) markFile = imgFullpath(next["markConf"].value("img", std::string()));

    fields() = std::move(next);
    if (onCellCreate) onCellCreate_ = std::move(onCellCreate);
    // For an empty list the options and the maker are stored, but the table is not loaded and no
    // event is raised.
    if (!hasItems) return;
    // The maker is read when a row is built, so rows made later use whichever maker is current
    // then.
    scrollview->load(fields()["listData"], [this](const Json& item, int index, platform::TableView&) {
        platform::NodePtr node = onCellCreate_ ? onCellCreate_(item, index) : nullptr;
        if (node) NodeExt::extend(node);
        return node;
    });
    // Read from this call's options and not from the stored ones, so one silent load does not
    // silence the next.
    const bool silent = options.is_object() && options.value("noEventOnload", false) == true;
    if (!mark()) {
        platform::TableView& table = *scrollview->view;
        auto sprite = platform::Sprite::create(markFile);
        sprite->setAnchorPoint({0, 0});
        sprite->setPositionX(table.getContainer()->getPositionX() - inset(fields()["markConf"], 0));
        table.getContainer()->addChild(sprite, 1, kMarkName);
        const platform::Size view = table.getViewSize();
        // The view is widened when the marker is wider than it; the height stays.
        table.setViewSize({std::max(sprite->getContentSize().width, view.width), view.height});
    }
    // Comes after the marker is made, because focusCell also sets the marker's height.
    focusCell(cellIdx(), false, silent);
}

std::optional<Json> ScrollListPane::focusCell(int index, bool fromTap, bool silent) {
    const Json& items = fields().value("listData", Json());
    if (!scrollview || !items.is_array() || items.empty()) return std::nullopt;
    if (index < 1 || index > static_cast<int>(items.size())) {
        printLog("ScrollListPane:focusCell", "cellIdx not set: %d", index);
        return std::nullopt;
    }
    fields()["cellIdx"] = index;
    platform::TableView& table = *scrollview->view;
    const double y = scrollview->getCellPosition(index);
    const double h = scrollview->row_size.height;
    const double viewHeight = table.getViewSize().height;
    const platform::Vec2 offset = table.getContentOffset();
    // Scrolls only when the row is not fully in view. In a view 300 high, a row 60 high at y 400
    // with offset -100 spans 300 to 360, so the offset becomes 300 - 460 = -160 and the row ends
    // at the top edge. A row at y 20 would give 220, which is capped at 0.
    if (y + offset.y < 0 || y + offset.y + h > viewHeight) {
        table.setContentOffset({offset.x, std::min(0.0, viewHeight - (y + h))}, false);
    }
    if (platform::NodePtr marker = mark()) marker->setPositionY(y - inset(fields()["markConf"], 1));
    const Json item = items[static_cast<std::size_t>(index - 1)];
    // Raised last, so listeners find cellIdx, scroll position and marker already updated. Focusing
    // the same row again raises it too.
    if (!silent) emit("on_select", index, item, fromTap);
    return item;
}

platform::NodePtr ScrollListPane::getCellNode(int index) const {
    if (!scrollview || index < 1) return nullptr;
    // The table counts rows from 0, the pane from 1.
    platform::TableViewCellPtr cell = scrollview->view->cellAtIndex(static_cast<std::size_t>(index - 1));
    return cell && cell->getChildrenCount() ? cell->getChildren().front() : nullptr;
}

double ScrollListPane::getFocusedCellY() const {
    if (!scrollview) return 0;
    // The cell's position is in the scrolled container, so adding the offset gives its place in
    // the view: 400 with offset -160 is 240.
    return scrollview->getCellPosition(cellIdx()) + scrollview->view->getContentOffset().y;
}

void ScrollListPane::onNodeCleanup() {
    // From here on focusCell finds no items and cellIdx gives 0.
    fields().erase("listData");
    fields().erase("cellIdx");
    CCBView::onNodeCleanup();
}

}  // namespace qz
