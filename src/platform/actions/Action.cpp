/*
 * Starting sets both targets; stopping clears only the current one.
 */
#include "platform/actions/Action.h"

namespace platform {

void Action::startWithTarget(Node* target) {
    target_ = target;
    originalTarget_ = target;
}

void Action::stop() {
    target_ = nullptr;
}

}  // namespace platform
