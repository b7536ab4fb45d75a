#pragma once

#include "platform/actions/ActionInterval.h"

namespace platform {

// Blinks the target `times` times; its visibility is restored at the end.
class Blink : public ActionInterval {
public:
    static std::shared_ptr<Blink> create(double duration, unsigned times);
    Blink(double duration, unsigned times);
    ActionPtr clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(double t) override;

private:
    unsigned times_;
    bool originalVisible_ = true;
};

}  // namespace platform
