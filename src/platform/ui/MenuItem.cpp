/*
 * Builds items centred on their position and runs their callback; a disabled item or one without a
 * callback ignores activation.
 */
#include "platform/ui/MenuItem.h"

namespace platform {

std::shared_ptr<MenuItem> MenuItem::create(Callback callback) {
    auto item = Node::make<MenuItem>();
    item->ignoreAnchorPointForPosition(false);
    item->setAnchorPoint({0.5, 0.5});
    item->setCallback(std::move(callback));
    return item;
}

void MenuItem::activate() {
    if (!enabled_ || !callback_) return;
    const Callback callback = callback_;  // it may replace itself
    callback(*this);
}

}  // namespace platform
