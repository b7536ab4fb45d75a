/*
 * Sizes and places nodes by their content size: one helper stacks children, the other wraps a
 * label.
 */
#include "views/common/LayoutHelper.h"

#include <cmath>

#include "lib/Error.h"
#include "lib/Log.h"

namespace qz {

void LayoutHelper::reLayoutTop2Down(platform::Node& container) {
    double total = 0;
    // The total is needed first because y counts upwards: heights 30 and 20 give 50, so the tops
    // go to 50 and 20.
    for (const auto& child : container.getChildren()) total += child->getContentSize().height;
    double above = 0;
    for (const auto& child : container.getChildren()) {
        child->ignoreAnchorPointForPosition(false);
        child->setAnchorPoint({0, 1});
        child->setPositionY(total - above);
        above += child->getContentSize().height;
    }
    container.setContentSize(container.getContentSize().width, total);
}

void LayoutHelper::labelDimensions(platform::Label& label, double maxWidth) {
    // Written as a negation so that NaN fails too.
    if (!(maxWidth > 0) || !std::isfinite(maxWidth))
        throw Error(format("labelDimensions: width %s is not above 0", maxWidth));
    const auto size = label.getContentSize();
    if (size.width <= maxWidth) return;
    // A label 250 wide and 20 high, held to 100, needs ceil(2.5) = 3 lines and becomes 60 high.
    label.setDimensions(maxWidth, size.height * std::ceil(size.width / maxWidth));
}

}  // namespace qz
