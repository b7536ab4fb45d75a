#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "platform/scene/Geometry.h"
#include "platform/touch/Touch.h"

namespace platform {

class EventDispatcher;

// Plays touches into the director's event dispatcher as the player would make them: points are
// in design space (Director::convertToGL turns a window pixel into one). Each finger is an id;
// a down for a finger already down, or a move or up for one that is not, is logged and ignored.
class TouchInjector {
public:
    TouchInjector();  // the director's dispatcher
    explicit TouchInjector(EventDispatcher& dispatcher);

    // `mark` travels with the touch from down to up (0: a touch of the player).
    void down(const Vec2& point, int id = 0, std::uint64_t mark = 0);
    void move(const Vec2& point, int id = 0);
    void up(const Vec2& point, int id = 0);
    void up(int id = 0);  // where the finger is
    void cancel(int id = 0);
    // Down and up at one point.
    void tap(const Vec2& point, int id = 0);
    // A tap whose touches carry a fresh mark (never 0, never reused), returned before the tap is
    // delivered: from inside a handler the tap is queued, and the caller keeps the mark to know it.
    std::uint64_t markedTap(const Vec2& point, int id, const std::function<void(std::uint64_t)>& beforeDelivery);
    // Down at `from`, `steps` moves along the line, up at `to`.
    void drag(const Vec2& from, const Vec2& to, int steps = 4, int id = 0);
    bool isDown(int id = 0) const { return touches_.count(id) != 0; }

private:
    EventDispatcher& dispatcher_;
    std::map<int, Touch> touches_;
};

}  // namespace platform
