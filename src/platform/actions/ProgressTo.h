#pragma once

#include "platform/actions/ActionInterval.h"

namespace platform {

// Changes the percentage of a ProgressTimer target from the one it has. On any other kind of
// node it logs an error and does nothing.
class ProgressTo : public ActionInterval {
public:
    static std::shared_ptr<ProgressTo> create(double duration, double percent);
    ProgressTo(double duration, double percent);
    ActionPtr clone() const override;
    void startWithTarget(Node* target) override;
    void update(double t) override;

private:
    double to_;
    double from_ = 0;
    bool valid_ = false;
};

}  // namespace platform
