/*
 * Shows the target in update, whatever the time passed in, and does nothing without a target.
 */
#include "platform/actions/Show.h"

#include "platform/scene/Node.h"

namespace platform {

std::shared_ptr<Show> Show::create() {
    return std::make_shared<Show>();
}

ActionPtr Show::clone() const {
    return create();
}

void Show::update(double) {
    if (target_) target_->setVisible(true);
}

}  // namespace platform
