#pragma once

#include <cstddef>
#include <limits>
#include <memory>

#include "platform/scene/Node.h"

namespace platform {

// One row of a table view. The table sets its index when it places the cell; a cell waiting in
// the reuse queue has none.
class TableViewCell : public Node {
public:
    static constexpr std::size_t kNoIdx = std::numeric_limits<std::size_t>::max();

    static std::shared_ptr<TableViewCell> create();
    const char* kindName() const override { return "TableViewCell"; }

    std::size_t getIdx() const { return idx_; }
    void setIdx(std::size_t idx) { idx_ = idx; }
    void reset() { idx_ = kNoIdx; }

private:
    std::size_t idx_ = kNoIdx;
};

using TableViewCellPtr = std::shared_ptr<TableViewCell>;

}  // namespace platform
