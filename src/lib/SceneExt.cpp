/*
 * Marks a scene with its family, then switches its node events on through NodeExt.
 */
#include "lib/SceneExt.h"

namespace qz {

platform::ScenePtr SceneExt::extend(const platform::ScenePtr& scene) {
    if (!scene) throw Error("extend: no scene");
    setFamily(*scene, NodeFamily::Scene);
    NodeExt(scene).setNodeEventEnabled(true);
    return scene;
}

}  // namespace qz
