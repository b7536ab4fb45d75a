/*
 * Creates touch listeners with no handlers set, for the caller to fill in.
 */
#include "platform/touch/EventListenerTouchOneByOne.h"

namespace platform {

std::shared_ptr<EventListenerTouchOneByOne> EventListenerTouchOneByOne::create() {
    return std::make_shared<EventListenerTouchOneByOne>();
}

}  // namespace platform
