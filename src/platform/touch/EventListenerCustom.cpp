/*
 * Creates custom listeners as shared pointers, the form in which the dispatcher holds them.
 */
#include "platform/touch/EventListenerCustom.h"

namespace platform {

std::shared_ptr<EventListenerCustom> EventListenerCustom::create(const std::string& eventName, Callback callback) {
    return std::make_shared<EventListenerCustom>(eventName, std::move(callback));
}

}  // namespace platform
