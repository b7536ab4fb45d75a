#include "platform/actions/CallFunc.h"

#include "platform/ErrorGuard.h"

namespace platform {

std::shared_ptr<CallFunc> CallFunc::create(std::function<void()> function) {
    return std::make_shared<CallFunc>(std::move(function));
}

CallFunc::CallFunc(std::function<void()> function) : function_(std::move(function)) {}

ActionPtr CallFunc::clone() const {
    return create(function_);
}

void CallFunc::update(double) {
    if (!function_) return;
    // Kept alive by a local copy: the function may stop this action and free its owner.
    const auto self = weak_from_this().lock();
    guard("action", [&] { function_(); });
}

}  // namespace platform
