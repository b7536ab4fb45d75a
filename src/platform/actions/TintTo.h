/*
 * Keeps the two ends of a colour change; the end is fixed at construction and the start is taken
 * from the target at each run.
 */
#pragma once

#include "platform/actions/ActionInterval.h"
#include "platform/scene/Color.h"

namespace platform {

// Changes the target's colour to a value.
class TintTo : public ActionInterval {
public:
    static std::shared_ptr<TintTo> create(double duration, const Color3B& color);
    static std::shared_ptr<TintTo> create(double duration, std::uint8_t r, std::uint8_t g, std::uint8_t b);
    TintTo(double duration, const Color3B& color);
    ActionPtr clone() const override;
    void startWithTarget(Node* target) override;
    void update(double t) override;

private:
    Color3B to_;
    // Filled by startWithTarget; clone does not carry it over.
    Color3B from_;
};

}  // namespace platform
