/*
 * Builds a root node sized to the window, whose size is read once, at construction.
 */
#include "platform/scene/Scene.h"

#include "platform/scene/Director.h"

namespace platform {

std::shared_ptr<Scene> Scene::create() {
    return make<Scene>();
}

Scene::Scene() {
    ignoreAnchorPointForPosition(true);
    setAnchorPoint({0.5, 0.5});
    setContentSize(Director::shared().getWinSize());
}

}  // namespace platform
