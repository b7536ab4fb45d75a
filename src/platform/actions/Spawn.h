#pragma once

#include <vector>

#include "platform/actions/ActionInterval.h"

namespace platform {

// Runs actions at the same time; it lasts as long as the longest.
class Spawn : public ActionInterval {
public:
    static std::shared_ptr<Spawn> create(std::vector<FiniteTimeActionPtr> actions);
    explicit Spawn(std::vector<FiniteTimeActionPtr> actions);
    ActionPtr clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(double t) override;

private:
    std::vector<FiniteTimeActionPtr> actions_;
    std::vector<bool> finished_;
};

}  // namespace platform
