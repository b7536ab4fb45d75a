#pragma once

#include <cstdint>

#include "platform/scene/Geometry.h"

namespace platform {

// One finger on the screen, in design space (origin bottom left).
class Touch {
public:
    Touch() = default;
    Touch(int id, const Vec2& location) : id_(id), start_(location), previous_(location), location_(location) {}

    int getId() const { return id_; }
    const Vec2& getLocation() const { return location_; }
    const Vec2& getPreviousLocation() const { return previous_; }
    const Vec2& getStartLocation() const { return start_; }
    Vec2 getDelta() const { return location_ - previous_; }
    // 0 for the player's touches; a tap made by the client itself carries the mark its injector
    // gave it, so a listener can let exactly that tap through.
    std::uint64_t getMark() const { return mark_; }
    void setMark(std::uint64_t mark) { mark_ = mark; }
    void moveTo(const Vec2& location) {
        previous_ = location_;
        location_ = location;
    }

private:
    int id_ = 0;
    Vec2 start_;
    Vec2 previous_;
    Vec2 location_;
    std::uint64_t mark_ = 0;
};

}  // namespace platform
