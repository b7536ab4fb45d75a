/*
 * Pairs an event name with a callback; the dispatcher compares the name with each raised event and
 * calls the callback on a match.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/touch/EventCustom.h"
#include "platform/touch/EventListener.h"

namespace platform {

// Listens to one named custom event; the callback runs under the error guard.
class EventListenerCustom : public EventListener {
public:
    using Callback = std::function<void(EventCustom& event)>;

    static std::shared_ptr<EventListenerCustom> create(const std::string& eventName, Callback callback);
    // Public because make_shared calls it from outside the class.
    EventListenerCustom(std::string eventName, Callback callback)
        : EventListener(Type::Custom), name_(std::move(eventName)), callback_(std::move(callback)) {}

    const std::string& getEventName() const { return name_; }

private:
    friend class EventDispatcher;
    std::string name_;
    // May be empty: the dispatcher then skips the listener.
    Callback callback_;
};

using CustomListenerPtr = std::shared_ptr<EventListenerCustom>;

}  // namespace platform
