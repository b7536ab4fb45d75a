#pragma once

#include <memory>

#include "lib/BaseClass.h"
#include "lib/Controller.h"
#include "lib/Events.h"
#include "lib/NodeExt.h"
#include "lib/SceneExt.h"
#include "platform/scene/Scene.h"

namespace qz {

// The base of the full scenes. Its options become fields of the scene (fields()); it may own a
// controller, which its cleanup releases. Enter, exit and the transitions raise nothing.
class BaseScene : public platform::Scene, public BaseClass, public Events, public NodeHooks {
    QZ_CLASS(BaseScene, BaseClass)

    // A scene of the scene family, its node events routed to the hooks.
    template <class T = BaseScene, class... A>
    static std::shared_ptr<T> create(A&&... args) {
        auto scene = platform::Node::make<T>(std::forward<A>(args)...);
        SceneExt::extend(scene);
        return scene;
    }

    explicit BaseScene(const Json& options = Json::object());

    void onNodeCleanup() override;

    // Owned by the scene: released and cleared at cleanup.
    std::shared_ptr<Controller> controller;
};

}  // namespace qz
