/*
 * Holds at most one shield in a static slot and moves it from armed to laid to lifted. arm fills
 * the slot, entering the main scene lays the layer, and the scene's exit, a refused challenge or
 * the timeout calls lift. Lifting takes the layer down, empties the slot and releases the
 * controller, so a shield serves once.
 */
#include "views/fight/ShieldLayer.h"

#include "lib/App.h"
#include "lib/Display.h"
#include "lib/Log.h"
#include "lib/NodeExt.h"
#include "lib/Timer.h"
#include "models/ArenaModels.h"
#include "models/TreasureModels.h"
#include "platform/scene/Director.h"
#include "platform/scene/Layer.h"
#include "views/ZOrderConfig.h"

namespace qz {

namespace {

// The store whose refused challenge frees the city; null (logged) while it is not set up.
std::shared_ptr<Store> challengeStore(const std::string& type) {
    try {
        return type == "loot" ? TreasureModels::store() : ArenaModels::store();
    } catch (const Error&) {
        printLog("FIGHT", "the %s store is not set up: only the main city's exit lifts the shield", type);
        return nullptr;
    }
}

// The slot is allocated and never deleted, so no shield is destroyed during static teardown at
// exit.
std::shared_ptr<ShieldLayer>& armed() {
    static auto* slot = new std::shared_ptr<ShieldLayer>();
    return *slot;
}

}  // namespace

void ShieldLayer::arm(const std::string& type) {
    reset();
    armed() = std::make_shared<ShieldLayer>(type);
}

void ShieldLayer::reset() {
    // Emptying the slot first makes the check in lift fail, so lift only removes the layer and the
    // release happens here, once.
    if (auto shield = std::exchange(armed(), nullptr)) {
        shield->lift();
        shield->release();
    }
    if (platform::Node* node = laid()) node->removeFromParent();
}

platform::Node* ShieldLayer::laid() {
    platform::Scene* scene = platform::Director::shared().getRunningScene();
    return scene ? scene->getChildByName(kName).get() : nullptr;
}

ShieldLayer::ShieldLayer(const std::string& type) {
    if (App* current = App::current().get()) {
        listenToOnce(*current, "MainScene_enter", [this] { lay(); });
    }
    // A refusal may come before the layer is laid. lift then finds no layer but still releases the
    // shield, so a later "MainScene_enter" lays nothing.
    if (const auto store = challengeStore(type)) listenTo(*store, "fightResponseError", [this] { lift(); });
}

void ShieldLayer::release() {
    if (released()) return;
    // A timer left running would call lift on a controller already released.
    timer::clearTimeout(timeout_);
    Controller::release();
}

void ShieldLayer::lay() {
    platform::Scene* scene = platform::Director::shared().getRunningScene();
    if (!scene) return;
    if (platform::Node* old = laid()) old->removeFromParent();
    auto layer = NodeExt::extend(platform::Layer::create());
    layer->setName(kName);
    layer->setContentSize(display::size());
    NodeExt(layer).makeTap();
    scene->addChild(layer, ZOrderConfig::ShieldLayer);
    layer_ = layer;
    if (App* current = App::current().get()) {
        // Listened for only once the layer is up, so an exit before that does not use up the
        // shield.
        listenToOnce(*current, "MainScene_exit", [this] { lift(); });
    }
    timeout_ = timer::setTimeout([this] { lift(); }, kTimeout);
}

void ShieldLayer::lift() {
    // Swapping the handle out makes a second lift harmless, and a layer already destroyed with its
    // scene locks to null.
    if (const auto node = std::exchange(layer_, {}).lock()) node->removeFromParent();
    // The last thing it does: releasing drops the listener running now.
    if (armed().get() == this) {
        // The slot may be the last owner, so the local copy keeps this object alive until release
        // returns.
        const auto self = std::exchange(armed(), nullptr);
        self->release();
    }
}

}  // namespace qz
