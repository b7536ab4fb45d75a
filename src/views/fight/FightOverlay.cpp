/*
 * Puts a temporary screen-sized node on the running scene and takes it off after a delay. Callers
 * can add their own content to the returned node; when the time is up it is detached first and
 * done is called afterwards.
 */
#include "views/fight/FightOverlay.h"

#include "lib/Display.h"
#include "lib/Log.h"
#include "lib/NodeExt.h"
#include "platform/scene/Scene.h"

namespace qz::fight {

platform::NodePtr FightOverlay::show(double seconds, std::function<void()> done) {
    platform::Scene* scene = display::getRunningScene();
    // In this case done is not called either, so the caller has to handle the null result itself.
    if (!scene) {
        printLog("FIGHT", "no running scene: the overlay is not shown");
        return nullptr;
    }
    auto overlay = platform::Node::create();
    NodeExt::extend(overlay);
    overlay->setContentSize(display::size());
    overlay->setAnchorPoint({0.5, 0.5});
    overlay->setPosition({display::cx(), display::cy()});
    NodeExt(*overlay).makeTap();
    scene->addChild(overlay, kZOrder);
    // The delay belongs to the overlay, so its callback holds a handle; an owning pointer there
    // would make the node keep itself alive.
    platform::NodeHandle handle = overlay;
    NodeExt(*overlay).performWithDelay(
        [handle, done = std::move(done)] {
            if (auto node = handle.lock()) node->removeFromParent();
            if (done) done();
        },
        seconds);
    return overlay;
}

}  // namespace qz::fight
