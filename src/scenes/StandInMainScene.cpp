/*
 * Shows the current role's values as one centred text, refreshed on a timer, in a scene entered
 * under the main city's name. registerUnlessBuilt() stores make() in the scene factory and show()
 * enters by that same name, so registration has to come first. On entering, the scene asks for a
 * resync, purges the caches and then announces itself through the app; on leaving, it withdraws
 * its entry there.
 */
#include "scenes/StandInMainScene.h"

#include "controllers/MainController.h"
#include "lib/App.h"
#include "lib/Device.h"
#include "lib/Display.h"
#include "lib/Log.h"
#include "lib/NodeExt.h"
#include "lib/SceneFactory.h"
#include "models/RoleModels.h"
#include "platform/Scheduler.h"
#include "platform/scene/AnimationCache.h"
#include "platform/scene/Label.h"
#include "platform/scene/SpriteFrameCache.h"
#include "platform/scene/TextureCache.h"
#include "scenes/GameHooks.h"
#include "sdk/Utils.h"
#include "views/common/DragonBonesNode.h"

namespace qz {

namespace {

std::string textOf(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_float()) {
        const double v = value.get<double>();
        if (v == static_cast<double>(static_cast<long long>(v))) return std::to_string(static_cast<long long>(v));
    }
    return value.is_null() ? "-" : value.dump();
}

}  // namespace

bool StandInMainScene::registerUnlessBuilt() {
    if (SceneFactory::has(kName)) return false;
    SceneFactory::registerScene(kName, [](const Json& params) -> platform::ScenePtr { return make(params); });
    return true;
}

void StandInMainScene::show() {
    app().enterScene(kName);
    Utils& sdk = Utils::shared();
    sdk.createToolBar();
    sdk.showFloatBar();
}

std::shared_ptr<StandInMainScene> StandInMainScene::make(const Json& options) {
    printLog("APP", "the main city is not built yet: a stand-in scene stands in for MainScene");
    auto scene = BaseScene::create<StandInMainScene>(options);
    scene->build();
    return scene;
}

StandInMainScene::StandInMainScene(const Json& options) : BaseScene(options) {}

void StandInMainScene::build() {
    label_ = platform::Label::createWithSystemFont("", device::font_name(), 26, {display::width() - 80, 0},
                                                   platform::TextHAlignment::Center);
    label_->setName("stand_in");
    label_->setAnchorPoint({0.5, 0.5});
    label_->setPosition(display::cx(), display::cy());
    // Filled here as well, so the label does not stay blank until the first timer tick.
    label_->setString(text());
    addChild(label_);
    platform::Label* label = label_.get();
    const auto* self = this;
    // The callback holds raw pointers to the label and the scene, so this schedule must end before
    // either is destroyed.
    NodeExt(label_).schedule([label, self] { label->setString(self->text()); }, kRefresh);
}

std::string StandInMainScene::text() const {
    std::string out = kTitle;
    const auto role = RoleModels::curRole();
    if (!role) return out + "\n(no role in the game)";
    const auto field = [&role](const char* name) { return textOf(role->field(name)); };
    out += "\n" + field("name") + "  Lv." + field("level");
    out += "\n银币 " + field("coin") + "   金币 " + field("userMoney");
    out += "\n体力 " + field("physical") + "/" + field("max_physical") + "   耐力 " + field("power") + "/" +
           field("max_power");
    return out;
}

void StandInMainScene::onNodeEnter() {
    if (MainController* dispatcher = MainController::getInstance()) {
        dispatcher->syncPower();
    } else {
        printLog("APP", "no push dispatcher is running: the main city asks for no resync");
    }
    // Holders go before what they hold: animations use sprite frames and frames use textures, so
    // each step can free more for the next.
    platform::AnimationCache::shared().removeAll();
    platform::SpriteFrameCache::shared().removeUnusedSpriteFrames();
    platform::TextureCache::shared().removeUnusedTextures();
    DragonBonesNode::removeAllUnUsedBone();
    platform::Scheduler::shared().setTimeScale(1);
    App& current = app();
    // Set before the event below, so that its listeners already find this scene in mainScene. The
    // app holds it weakly, and shared_from_this() needs the scene to be owned by a shared_ptr, as
    // make() provides.
    current.mainScene = std::static_pointer_cast<platform::Scene>(shared_from_this());
    current.trigger("MainScene_enter");
}

void StandInMainScene::onNodeExit() {
    if (const auto current = App::current()) {
        // Clears the entry just when it still names this scene. If a new main scene has entered
        // before this one exits, the newer entry must stay.
        if (current->mainScene.lock().get() == this) current->mainScene.reset();
    }
}

}  // namespace qz
