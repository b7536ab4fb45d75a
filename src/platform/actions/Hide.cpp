/*
 * Hides the target in update, whatever the time passed in, and does nothing without a target.
 */
#include "platform/actions/Hide.h"

#include "platform/scene/Node.h"

namespace platform {

std::shared_ptr<Hide> Hide::create() {
    return std::make_shared<Hide>();
}

ActionPtr Hide::clone() const {
    return create();
}

void Hide::update(double) {
    if (target_) target_->setVisible(false);
}

}  // namespace platform
