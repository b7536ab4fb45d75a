/*
 * Takes the target out of its parent when updated; the cleanup flag is passed through unchanged
 * and carried over to clones.
 */
#include "platform/actions/RemoveSelf.h"

#include "platform/scene/Node.h"

namespace platform {

std::shared_ptr<RemoveSelf> RemoveSelf::create(bool cleanup) {
    return std::make_shared<RemoveSelf>(cleanup);
}

RemoveSelf::RemoveSelf(bool cleanup) : cleanup_(cleanup) {}

ActionPtr RemoveSelf::clone() const {
    return create(cleanup_);
}

void RemoveSelf::update(double) {
    if (target_) target_->removeFromParentAndCleanup(cleanup_);
}

}  // namespace platform
