/*
 * Runs a progress timer's percentage in a straight line to an end value. The target's type is
 * checked once at the start, and update goes by that result.
 */
#include "platform/actions/ProgressTo.h"

#include "platform/Console.h"
#include "platform/scene/ProgressTimer.h"

namespace platform {

std::shared_ptr<ProgressTo> ProgressTo::create(double duration, double percent) {
    return std::make_shared<ProgressTo>(duration, percent);
}

ProgressTo::ProgressTo(double duration, double percent) : ActionInterval(duration), to_(percent) {}

ActionPtr ProgressTo::clone() const {
    return create(duration_, to_);
}

void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    const auto* timer = dynamic_cast<ProgressTimer*>(target);
    // Set anew at each start, so the result of an earlier target does not carry over.
    valid_ = timer != nullptr;
    if (!valid_) {
        Console::shared().print(std::string("[ERR] ProgressTo: the target is a ") + target->kindName() +
                                ", not a ProgressTimer");
        return;
    }
    from_ = timer->getPercentage();
}

void ProgressTo::update(double t) {
    if (!target_ || !valid_) return;
    // The static_cast relies on valid_, which records that the dynamic_cast in startWithTarget
    // succeeded.
    static_cast<ProgressTimer*>(target_)->setPercentage(from_ + (to_ - from_) * t);
}

}  // namespace platform
