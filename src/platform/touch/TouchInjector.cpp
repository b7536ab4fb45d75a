/*
 * Plays touches into an event dispatcher as a finger would make them. A map of the touches now
 * down, keyed by id, links each down to its later moves and its up or cancel; a step that does not
 * fit is warned about and ignored.
 */
#include "platform/touch/TouchInjector.h"

#include <string>

#include "platform/Console.h"
#include "platform/scene/Director.h"
#include "platform/touch/EventDispatcher.h"

namespace platform {

TouchInjector::TouchInjector() : dispatcher_(Director::shared().eventDispatcher()) {}

TouchInjector::TouchInjector(EventDispatcher& dispatcher) : dispatcher_(dispatcher) {}

void TouchInjector::down(const Vec2& point, int id, std::uint64_t mark) {
    if (touches_.count(id)) {
        Console::shared().print("[WARN] TouchInjector: touch " + std::to_string(id) + " is already down");
        return;
    }
    Touch touch(id, point);
    // Set before the touch is stored, so its moves and its end carry the mark too.
    touch.setMark(mark);
    touches_[id] = touch;
    dispatcher_.dispatchTouch(TouchPhase::Began, touch);
}

void TouchInjector::move(const Vec2& point, int id) {
    const auto found = touches_.find(id);
    if (found == touches_.end()) {
        Console::shared().print("[WARN] TouchInjector: touch " + std::to_string(id) + " is not down");
        return;
    }
    found->second.moveTo(point);
    dispatcher_.dispatchTouch(TouchPhase::Moved, found->second);
}

void TouchInjector::up(const Vec2& point, int id) {
    const auto found = touches_.find(id);
    if (found == touches_.end()) {
        Console::shared().print("[WARN] TouchInjector: touch " + std::to_string(id) + " is not down");
        return;
    }
    // Copied and erased before the dispatch, so a handler can already put the same id down again.
    Touch touch = found->second;
    touches_.erase(found);
    touch.moveTo(point);
    dispatcher_.dispatchTouch(TouchPhase::Ended, touch);
}

void TouchInjector::up(int id) {
    const auto found = touches_.find(id);
    // For an unknown id the point does not matter: the other overload warns and returns.
    up(found == touches_.end() ? Vec2() : found->second.getLocation(), id);
}

void TouchInjector::cancel(int id) {
    const auto found = touches_.find(id);
    if (found == touches_.end()) {
        Console::shared().print("[WARN] TouchInjector: touch " + std::to_string(id) + " is not down");
        return;
    }
    // Keeps the last known location, as a cancel brings no new point.
    const Touch touch = found->second;
    touches_.erase(found);
    dispatcher_.dispatchTouch(TouchPhase::Cancelled, touch);
}

void TouchInjector::tap(const Vec2& point, int id) {
    down(point, id);
    up(point, id);
}

std::uint64_t TouchInjector::markedTap(const Vec2& point, int id,
                                       const std::function<void(std::uint64_t)>& beforeDelivery) {
    static std::uint64_t lastMark = 0;
    // The counter is shared by all injectors and raised before use, so the first mark is 1 and 0
    // stays for unmarked touches.
    const std::uint64_t mark = ++lastMark;
    // Runs before the down, so the caller knows the mark by the time listeners see it.
    if (beforeDelivery) beforeDelivery(mark);
    down(point, id, mark);
    up(point, id);
    return mark;
}

void TouchInjector::drag(const Vec2& from, const Vec2& to, int steps, int id) {
    down(from, id);
    // Four steps from x 0 to 100 move to 25, 50, 75 and 100; the up then repeats the end point.
    // With zero or fewer steps there are no moves, only the down and the up.
    for (int i = 1; i <= steps; ++i) move(from + (to - from) * (static_cast<double>(i) / steps), id);
    up(to, id);
}

}  // namespace platform
