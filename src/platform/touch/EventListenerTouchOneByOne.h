#pragma once

#include <functional>
#include <memory>
#include <set>

#include "platform/touch/Event.h"
#include "platform/touch/EventListener.h"
#include "platform/touch/Touch.h"

namespace platform {

// A single-touch listener. Its began handler claims the touch by answering true; only then does
// the listener get that touch's moved, ended and cancelled events. A swallowing listener keeps
// the touches it claims from every listener after it. Handlers run under the error guard; a
// handler that throws at began does not claim.
class EventListenerTouchOneByOne : public EventListener {
public:
    using Began = std::function<bool(Touch& touch, Event& event)>;
    using Handler = std::function<void(Touch& touch, Event& event)>;

    static std::shared_ptr<EventListenerTouchOneByOne> create();
    EventListenerTouchOneByOne() : EventListener(Type::TouchOneByOne) {}

    Began onTouchBegan;
    Handler onTouchMoved;
    Handler onTouchEnded;
    Handler onTouchCancelled;

    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    bool isSwallowTouches() const { return swallow_; }
    bool hasClaimed(int touchId) const { return claimed_.count(touchId) != 0; }

private:
    friend class EventDispatcher;
    bool swallow_ = false;
    std::set<int> claimed_;
};

using TouchListenerPtr = std::shared_ptr<EventListenerTouchOneByOne>;

}  // namespace platform
