#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "views/CCBView.h"
#include "views/common/TableListView.h"

namespace qz {

// A list of one item per row with a focused row and a marker image beside it, built from
// "ccb/common/ScrollListPane.ccbi" (outlet "scrollview"). Raises "on_select" (index, item, from a
// tap) when the focus moves, unless that focusing is silent.
class ScrollListPane : public CCBView {
    QZ_CLASS(ScrollListPane, CCBView)

    using CellCreate = std::function<platform::NodePtr(const Json& item, int index)>;
    static constexpr const char* kMarkName = "mark";

    // Its row in ccb_map, so that layouts embedding "ScrollListPane" get the pane.
    static void registerClass();

    explicit ScrollListPane(const Json& options = Json::object());

    // Options: listData, cellIdx, noEventOnload, markConf {img, inset: [x, y]}. The maker, when
    // given, replaces the earlier one. A marker image that does not exist throws Error
    // "image not exist:" before anything changes.
    void loadInfo(const Json& options, CellCreate onCellCreate = {});
    // The focused item; nothing for an index outside the items (logged) or an empty list.
    std::optional<Json> focusCell(int index, bool fromTap = false, bool silent = false);
    // The node of that row; null while the row is out of view.
    platform::NodePtr getCellNode(int index) const;
    // The focused row's lower edge in the view.
    double getFocusedCellY() const;
    int cellIdx() const;

    void onNodeCleanup() override;

    std::shared_ptr<TableListView> scrollview;

private:
    platform::NodePtr mark() const;
    CellCreate onCellCreate_;
};

}  // namespace qz
