/*
 * Holds the one application object and takes it from start-up to soft restart, along with the
 * scene changes, spinner count, badges and cloud effect that the screens use. load makes the
 * object and runs it, at once or when the server list has arrived; reset tears everything down,
 * unloads the object and schedules the hot-update stage. The object and the cloud node share one
 * module state, while the server configuration is kept apart and survives unload. Other modules
 * are reached through the callbacks in AppHooks, and a missing one is mostly logged or answered
 * with a default.
 */
#include "lib/App.h"

#include <cstdint>
#include <utility>

#include "lib/AppHooks.h"
#include "lib/Config.h"
#include "lib/Entry.h"
#include "lib/LibrarySetup.h"
#include "lib/Log.h"
#include "lib/Music.h"
#include "lib/NodeExt.h"
#include "lib/RunningSkills.h"
#include "lib/SceneFactory.h"
#include "lib/SpriteExt.h"
#include "lib/StoreRegistry.h"
#include "lib/Utils.h"
#include "platform/NativeAlert.h"
#include "platform/ProcessExit.h"
#include "platform/Scheduler.h"
#include "platform/scene/AnimationCache.h"
#include "platform/scene/Director.h"
#include "platform/scene/Sprite.h"
#include "platform/scene/SpriteFrameCache.h"
#include "platform/scene/TextureCache.h"
#include "platform/touch/CustomEvents.h"
#include "platform/touch/EventDispatcher.h"
#include "sdk/Utils.h"

namespace qz {

namespace {

// The module's own state: the application object and the cloud effect. The director and the
// scheduler are made first, so that they outlive an application object still held at exit.
struct ModuleState {
    std::shared_ptr<App> app;
    platform::NodePtr cloud;
};

// The server configuration outlives the application object: the reset forgets it with the models'
// set-up, not with the object.
struct ServerConfig {
    Json system = Json::object();
    Json points = Json::object();
    // Tells "not loaded" from "loaded but empty": two empty tables still set it to true.
    bool loaded = false;
};

ServerConfig& serverConfig() {
    static ServerConfig kept;
    return kept;
}

// Throws before setConfig has run, so that a read made too early is not mistaken for a missing
// key.
const ServerConfig& loadedConfig() {
    const ServerConfig& kept = serverConfig();
    if (!kept.loaded) throw Error("system_config is not loaded");
    return kept;
}

ModuleState& module() {
    // The comma operator calls both shared() functions before the state is built, and statics are
    // destroyed in the reverse order of their construction.
    static ModuleState state = (platform::Director::shared(), platform::Scheduler::shared(), ModuleState{});
    return state;
}

// Calling an empty std::function would throw std::bad_function_call, so a hook that is not set is
// logged and skipped.
void callHook(const std::function<void()>& hook, const char* what) {
    if (hook) {
        hook();
    } else {
        printLog("APP", "%s is not available yet", what);
    }
}

bool hasServerList(const RecordPtr& user) {
    const Json* list = user->lookup("serverList");
    // Null and false both mean that no list has been fetched; an empty array counts as a list, and
    // load then does not ask for one. The user must not be null here, which load checks first.
    return list && !list->is_null() && *list != Json(false);
}

}  // namespace

// --- the application module ------------------------------------------------------------------------

void App::load() {
    // The build switches were loaded by the entry, and again by the hot update after a patch. A
    // module that is loaded already is not run again until it is unloaded.
    if (module().app) {
        printLog("APP", "the application module is loaded already");
        return;
    }
    LibrarySetup::run();
    const std::shared_ptr<App> made = create();
    // Stored before run, because code reached from there may call app(), which throws while the
    // module holds no object. The server list reply below compares against it too.
    module().app = made;
    const auto& hooks = AppHooks::shared();
    if (!made->user() || !hooks.loadServerList) {
        printLog("APP", "the account store is not available yet: no server list is asked for");
        made->run();
        return;
    }
    if (hasServerList(made->user())) {
        made->run();
        return;
    }
    // The reply may arrive after a soft restart. A strong pointer would keep the old object alive,
    // and the comparison with module().app stops an outdated reply from putting up a login scene
    // over the new session.
    const std::weak_ptr<App> weak = made;
    hooks.loadServerList([weak](bool ok) {
        if (!ok) {
            // No retry: the client stays where it is.
            platform::NativeAlert::shared().show("错误", "连接服务器失败", {"好"}, [](int) {});
            return;
        }
        if (const auto current = weak.lock(); current && current == module().app) current->run();
    });
}

void App::unload() {
    ModuleState& state = module();
    // Done explicitly because another holder, such as the local pointer in reset, can delay the
    // destructor.
    if (state.app) state.app->removeListeners();
    state.app.reset();
    state.cloud.reset();
}

std::shared_ptr<App> App::create() {
    auto made = std::make_shared<App>();
    Music::init();
    Music::playLoginBg();
    platform::Director::shared().setDisplayStats(config().DEBUG);
    made->makeBackExit();
    // Needs an object already owned by a shared_ptr, since it calls weak_from_this; in the
    // constructor that pointer would still be empty.
    made->installListeners();
    if (const auto& user = AppHooks::shared().user) made->user_ = user();
    return made;
}

std::shared_ptr<App> App::current() {
    return module().app;
}

const Json& App::system_config() {
    return loadedConfig().system;
}

const Json& App::points_config() {
    return loadedConfig().points;
}

bool App::hasConfig() {
    return serverConfig().loaded;
}

// Replaces the content in place: a reference taken from system_config() now shows the new map, but
// references to single values inside the old one are no longer valid.
void App::setConfig(Json system, Json points) {
    ServerConfig& kept = serverConfig();
    kept.system = std::move(system);
    kept.points = std::move(points);
    kept.loaded = true;
}

void App::forgetConfig() {
    serverConfig() = ServerConfig{};
}

App::App() : Events(static_cast<BaseClass&>(*this)) {}

App::~App() {
    removeListeners();
}

// The reference does not keep the object alive. Code that may set off a reset should hold the
// pointer from App::current() instead.
App& app() {
    App* current = App::current().get();
    if (!current) throw Error("there is no application object: the application module is not loaded");
    return *current;
}

// --- platform listeners --------------------------------------------------------------------------

void App::installListeners() {
    auto& events = platform::Director::shared().eventDispatcher();
    // The object owns its listeners and they own their callbacks, so capturing a strong pointer
    // would close a cycle and the destructor would never run.
    const std::weak_ptr<App> weak = weak_from_this();
    background_ =
        platform::EventListenerCustom::create(platform::kEventComeToBackground, [weak](platform::EventCustom&) {
            if (auto self = weak.lock()) self->onEnterBackground();
        });
    foreground_ =
        platform::EventListenerCustom::create(platform::kEventComeToForeground, [weak](platform::EventCustom&) {
            if (auto self = weak.lock()) self->onEnterForeground();
        });
    events.addEventListenerWithFixedPriority(background_, kListenerPriority);
    events.addEventListenerWithFixedPriority(foreground_, kListenerPriority);
}

void App::makeBackExit() {
    // A second Back listener would call exit twice for one key press.
    if (back_) return;
    // The platform raises the Back key's release as a custom event; no other key reaches it.
    back_ = platform::EventListenerCustom::create(platform::kEventKeyBack,
                                                  [](platform::EventCustom&) { Utils::shared().exit(); });
    platform::Director::shared().eventDispatcher().addEventListenerWithFixedPriority(back_, kListenerPriority);
}

// May run repeatedly for one object: reset, unload and the destructor all come here. The pointers
// are cleared the first time, so later calls find nothing to do.
void App::removeListeners() {
    for (platform::CustomListenerPtr* listener : {&background_, &foreground_, &back_}) {
        if (*listener && (*listener)->isRegistered()) {
            platform::Director::shared().eventDispatcher().removeEventListener(*listener);
        }
        listener->reset();
    }
}

int App::installedListeners() const {
    int count = 0;
    for (const auto* listener : {&background_, &foreground_, &back_}) {
        if (*listener && (*listener)->isRegistered()) ++count;
    }
    return count;
}

void App::onEnterBackground() {
    qz::log("onEnterBackground");
    trigger(kEnterBackgroundEvent);
}

void App::onEnterForeground() {
    qz::log("onEnterForeground");
    trigger(kEnterForegroundEvent);
}

// --- scenes ------------------------------------------------------------------------------------------

void App::run() {
    // Starts the count afresh without calling the hide hook.
    loading_count = 0;
    if (SceneFactory::has(kLoginScene)) {
        display::replaceScene(SceneFactory::make(kLoginScene));
        return;
    }
    printLog("APP", "the login screens are not built yet: a placeholder scene stands in for %s", kLoginScene);
    display::replaceScene(display::newScene());
}

void App::enterScene(const std::string& name, const Json& params) {
    display::replaceScene(SceneFactory::make(name, params));
}

void App::exit() {
    platform::Director::shared().end();
    platform::ProcessExit::exit(0);
}

RecordPtr App::curRole() const {
    const auto& hook = AppHooks::shared().curRole;
    return hook ? hook() : nullptr;
}

bool App::hasLoginedRole() const {
    const auto& hook = AppHooks::shared().hasLoginedRole;
    return hook && hook();
}

// --- spinner and toast ---------------------------------------------------------------------------

void App::showLoading() {
    loading_count += 1;
    // The hook runs on each call, not just on the step from 0 to 1, so it has to accept being
    // shown again while visible.
    if (loading_count >= 1) callHook(AppHooks::shared().loadingShow, "the spinner (Loading)");
}

void App::hideLoading() {
    loading_count -= 1;
    // A hide may come in after reset or run has zeroed the count. Left at -1, the next showLoading
    // would only reach 0 and show no spinner.
    if (loading_count < 0) loading_count = 0;
    // Two shows and one hide leave the count at 1 and the spinner up; the second hide brings it to
    // 0 and calls the hook.
    if (loading_count == 0) callHook(AppHooks::shared().loadingHide, "the spinner (Loading)");
}

void App::showMsg(const std::string& text) {
    const auto& hook = AppHooks::shared().tipsboxShow;
    if (hook) {
        hook(text);
    } else {
        printLog("APP", "the toast (Tipsbox) is not available yet: %s", text);
    }
}

// --- badges ------------------------------------------------------------------------------------------

std::string App::notationName(const platform::Node& node) {
    // The address in the name lets several siblings each have a badge under the same parent.
    // Hiding rebuilds the name, so it needs the very same node object.
    return std::to_string(reinterpret_cast<std::uintptr_t>(&node)) + "-" + kNotation;
}

void App::showNotation(const platform::NodePtr& node, const NotationAnchor& anchor, bool beside) {
    if (!node) throw Error("showNotation: there is no node to mark");
    const platform::Rect box = node->getBoundingBox();
    platform::Node* target = node.get();
    std::string name = kNotation;
    platform::Vec2 offset{0, 0};
    if (beside) {
        target = node->getParent();
        if (!target) throw Error("showNotation: a badge beside a node needs the node's parent");
        name = notationName(*node);
        // The bounding box is in the parent's coordinates, so its origin matters only when the
        // badge is a child of the parent.
        offset = box.origin;
    }
    // A node keeps its first badge: a repeated call with another anchor does not move it. Hide it
    // first to place it anew.
    if (target->getChildByName(name)) return;

    auto sprite = SpriteExt::extend(platform::Sprite::create(kNotationImage));
    platform::Vec2 point;
    switch (anchor.kind) {
        case NotationAnchor::Kind::Types:
            point = display::anchorPoint(anchor.position);
            // Only this kind sets the sprite's own anchor; the other two leave it as the sprite
            // was created.
            sprite->setAnchorPoint(display::anchorPoint(anchor.sprite));
            break;
        case NotationAnchor::Kind::Point:
            point = anchor.point;
            break;
        case NotationAnchor::Kind::Type:
            point = display::anchorPoint(anchor.position);
            break;
    }
    // For a box of 100 by 40 at (10, 20) and the point (1, 1), a badge inside the node lands at
    // (100, 40), and one beside it at (110, 60) in the parent.
    sprite->setPosition(box.size.width * point.x + offset.x, box.size.height * point.y + offset.y);
    sprite->setName(name);
    target->addChild(sprite);
}

void App::hideNotation(const platform::NodePtr& node) {
    if (!node) return;
    // The badge inside the node is looked for first, and one call removes one badge; a node
    // carrying both kinds needs two calls.
    if (node->getChildByName(kNotation)) {
        node->removeChildByName(kNotation);
        return;
    }
    if (platform::Node* parent = node->getParent()) {
        const std::string name = notationName(*node);
        if (parent->getChildByName(name)) parent->removeChildByName(name);
    }
}

void App::setNotationOf(const platform::NodePtr& node, std::optional<bool> flag, const NotationAnchor& anchor,
                        bool beside) {
    // An empty flag does not equal false, so it shows the badge just as true does.
    if (flag == false) {
        hideNotation(node);
    } else {
        showNotation(node, anchor, beside);
    }
}

// --- cloud effect --------------------------------------------------------------------------------

platform::NodePtr App::getCloudEffect() {
    ModuleState& state = module();
    // Callers share this one node until unload drops it, so a change made to it by one is seen by
    // the others.
    if (state.cloud) return state.cloud;
    auto node = display::warpNode(platform::Node::create());
    node->setContentSize(display::size());
    node->setPosition(0, 0);
    if (const auto& make = AppHooks::shared().newSkeleton) {
        platform::NodePtr anim = make("Cloud_Effect", "res/vfx");
        if (!anim) throw Error("the skeleton Cloud_Effect of res/vfx could not be made");
        anim->setAnchorPoint({0.5, 0.5});
        anim->setPosition(display::cx(), display::cy());
        node->addChild(anim, 0, "anim");
    } else {
        printLog("APP", "the skeleton node is not available yet: the cloud effect has no animation");
    }
    // Nothing under the cloud may be tapped while it is shown.
    NodeExt(node).makeTap();
    // Stored last, so a skeleton that could not be made leaves nothing cached and the next call
    // tries again. A node built without the skeleton hook is stored as well and stays bare until
    // unload.
    state.cloud = node;
    return node;
}

// --- soft restart --------------------------------------------------------------------------------

void App::reset() {
    // Unloading the module drops the module's hold on this object; the restart finishes first.
    const std::shared_ptr<App> self = shared_from_this();
    auto& hooks = AppHooks::shared();
    printLog("APP", "reset");

    StoreRegistry::destroyAll();

    callHook(hooks.destroyMainController, "MainController");
    callHook(hooks.destroySocketController, "SocketController");
    // Cleared after the hook, so the member is still set while the socket controller is being
    // destroyed.
    socket = nullptr;

    RunningSkills::releaseAll();
    callHook(hooks.stopRookie, "the new-player guide (Rookie)");
    loading_count = 0;

    display::replaceScene(display::newScene());

    // Goes from holder to held: animations refer to sprite frames and frames to textures. In the
    // reverse order the textures would still count as used and stay in memory.
    platform::AnimationCache::shared().removeAll();
    platform::SpriteFrameCache::shared().removeUnusedSpriteFrames();
    platform::TextureCache::shared().removeUnusedTextures();
    callHook(hooks.removeAllUnUsedBone, "the skeleton node (removeAllUnUsedBone)");

    // The reload below is timed by this same scheduler: a scale left at 0.5 would double its
    // delay, and 0 would keep it from ever firing.
    platform::Scheduler::shared().setTimeScale(1);
    callHook(hooks.resumeSkeletonClock, "the skeletal animation clock");

    // The listeners this object installed go with it, so that they do not pile up across restarts.
    removeListeners();
    for (const char* name : {qz::Entry::kHotUpdate, qz::Entry::kApp, "models.UserModels", "models.init"}) {
        if (std::string(name) == qz::Entry::kApp) {
            // From here on module().app is empty, so app() throws inside the unloaders that
            // follow; the local pointer keeps this object alive until the function returns.
            unload();
            continue;
        }
        if (const auto it = hooks.unloaders.find(name); it != hooks.unloaders.end() && it->second) {
            // Copied because an unloader may change the map, and erasing its own entry would
            // destroy the function while it runs.
            const auto unloader = it->second;
            unloader();
        }
    }

    display::replaceScene(display::newScene());

    // Captures nothing, since this object may be gone when the delay ends. Deferring the stage
    // also lets the caller of reset return before start-up begins again.
    platform::Scheduler::shared().scheduleOnce([](double) { qz::Entry::runStage(qz::Entry::kHotUpdate); },
                                               kReloadDelay);
}

}  // namespace qz
