/*
 * Holds the two ends of an opacity change: the end is set at construction, the start is read anew
 * by startWithTarget.
 */
#pragma once

#include <cstdint>

#include "platform/actions/ActionInterval.h"

namespace platform {

// Changes the target's opacity to a value.
class FadeTo : public ActionInterval {
public:
    static std::shared_ptr<FadeTo> create(double duration, std::uint8_t opacity);
    FadeTo(double duration, std::uint8_t opacity);
    ActionPtr clone() const override;
    void startWithTarget(Node* target) override;
    void update(double t) override;

protected:
    std::uint8_t to_;
    // Stands only until startWithTarget reads the target's opacity.
    std::uint8_t from_ = 255;
};

}  // namespace platform
