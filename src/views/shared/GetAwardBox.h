#pragma once

#include <memory>

#include "views/CCBView.h"
#include "views/ViewStatic.h"

namespace qz {

class TableListView;

// The rewards of a reward string, four to a row, under a turning light.
class GetAwardBox : public ViewStatic<GetAwardBox> {
    QZ_CLASS(GetAwardBox, CCBView)

    static constexpr double kCellWidth = 100;
    static constexpr double kCellHeight = 120;

    // Parses the reward string first: one that cannot be read is logged and opens nothing (null).
    static std::shared_ptr<GetAwardBox> OpenWithAwardsString(const Json& awards);

    explicit GetAwardBox(const Json& options = Json::object());

    // Shows the reward items.
    void loadInfo(const Json& items);
    const std::shared_ptr<TableListView>& list() const { return list_; }
    void close() { remove(); }

private:
    std::shared_ptr<TableListView> list_;
};

}  // namespace qz
