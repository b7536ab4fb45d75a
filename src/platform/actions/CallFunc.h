#pragma once

#include <functional>

#include "platform/actions/ActionInstant.h"

namespace platform {

// Calls a function (under the error guard). The function may remove or free the target.
class CallFunc : public ActionInstant {
public:
    static std::shared_ptr<CallFunc> create(std::function<void()> function);
    explicit CallFunc(std::function<void()> function);
    ActionPtr clone() const override;
    void update(double t) override;

private:
    std::function<void()> function_;
};

}  // namespace platform
