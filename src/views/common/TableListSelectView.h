#pragma once

#include <optional>
#include <string>
#include <vector>

#include "views/common/TableListView.h"

namespace qz {

// A TableListView whose item taps toggle a multi-selection, with an upper limit and a
// preselection. Raises "itemStateChanged" (selected, item, index, node) when a tap changes an
// item, and (true, ...) for each selected item of a row built anew.
class TableListSelectView : public TableListView {
    QZ_CLASS(TableListSelectView, TableListView)

    struct Selection {
        int index = 0;
        Json data;
        bool operator==(const Selection&) const = default;
    };
    // The preselection by a field: the first item whose field equals each value.
    struct FieldValues {
        std::string field;
        Json values;
    };

    explicit TableListSelectView(const Json& options = Json::object());

    // Every load starts a new selection, then takes the preselection, if any.
    void load(const Json& items, CellMaker maker) override;
    void load(const Json& items, const FieldValues& preselection, CellMaker maker);
    void load(const Json& items, const std::vector<int>& indices, CellMaker maker);
    void load(const Json& items, const std::vector<Selection>& records, CellMaker maker);

    // Takes effect for later taps; a selection already above it stays.
    void setMaxSelectNumber(std::optional<int> count) { maxSelNum = count; }
    void onItemNodeTouched(const Json& item, int index, const platform::NodePtr& node);

    const std::vector<Selection>& getSelected() const { return selectedItems; }
    // Each selected item's value of the field, in selection order.
    Json getSelected(const std::string& field) const;
    // Neither the limit nor duplicates are checked. Values no item has are skipped, and so are
    // indexes outside the items.
    void setSelected(const Json& values, const std::string& field);
    void setSelected(const std::vector<int>& indices);
    void setSelected(const std::vector<Selection>& records) { selectedItems = records; }

    platform::TableViewCellPtr tableCellAtIndex(platform::TableView& table, std::size_t idx) override;
    void onNodeCleanup() override;

    std::optional<int> maxSelNum;  // none: unlimited
    std::vector<Selection> selectedItems;

private:
    bool isSelected(int index) const;
    void startLoad(const Json& items);
};

}  // namespace qz
