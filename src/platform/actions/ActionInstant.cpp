/*
 * Finishes on its first step: the done flag is set before update(1.0) runs.
 */
#include "platform/actions/ActionInstant.h"

namespace platform {

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    done_ = false;
}

void ActionInstant::step(double) {
    done_ = true;
    update(1.0);
}

}  // namespace platform
