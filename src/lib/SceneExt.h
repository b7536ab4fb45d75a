#pragma once

#include "lib/NodeExt.h"
#include "platform/scene/Scene.h"

namespace qz {

// The scene family (CCSceneExtend): the node extensions, and the hook dispatcher always on, so
// every scene made by display::newScene runs its hooks.
class SceneExt : public NodeExt {
public:
    // Sets the scene family (no wrapped mark) and makes the hook dispatcher the scene's node-event
    // handler, replacing any other; returns the scene.
    static platform::ScenePtr extend(const platform::ScenePtr& scene);

    explicit SceneExt(platform::ScenePtr scene) : NodeExt(std::move(scene)) {}
};

}  // namespace qz
