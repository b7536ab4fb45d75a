/*
 * Merges the construction options into the scene's fields and tears down listeners and controller
 * at cleanup.
 */
#include "views/BaseScene.h"

#include "lib/Utils.h"

namespace qz {

BaseScene::BaseScene(const Json& options) : Events(static_cast<BaseClass&>(*this)) {
    if (fields().is_null()) fields() = Json::object();
    if (options.is_object()) apply(fields(), options);
}

void BaseScene::onNodeCleanup() {
    stopListening();
    if (controller) {
        // Moved out first, so the member is already empty while release() runs.
        const std::shared_ptr<Controller> owned = std::move(controller);
        controller.reset();
        owned->release();
    }
}

}  // namespace qz
