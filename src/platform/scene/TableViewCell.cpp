/*
 * Makes row cells anchored at their lower left corner.
 */
#include "platform/scene/TableViewCell.h"

namespace platform {

std::shared_ptr<TableViewCell> TableViewCell::create() {
    auto cell = make<TableViewCell>();
    cell->setAnchorPoint({0, 0});
    return cell;
}

}  // namespace platform
