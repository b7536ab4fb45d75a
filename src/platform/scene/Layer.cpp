/*
 * Reads the window size once, at construction; the centre anchor still serves as pivot for scale
 * and rotation.
 */
#include "platform/scene/Layer.h"

#include "platform/scene/Director.h"

namespace platform {

std::shared_ptr<Layer> Layer::create() {
    return make<Layer>();
}

Layer::Layer() {
    ignoreAnchorPointForPosition(true);
    setAnchorPoint({0.5, 0.5});
    setContentSize(Director::shared().getWinSize());
}

}  // namespace platform
