/*
 * Entering the scene sends the first role into the game, and the role's "roleEnterGame" event
 * starts load(). That fills a queue with one entry per model step, an optional preload and the
 * final EnterGame. The queue moves on by next(): runStep() waits for its store's "refresh" before
 * stepDone() advances the bar and releases the next entry, so the models load one at a time. The
 * callbacks hold the view weakly, so the chain stops when the view is gone.
 */
#include "scenes/LoadingGame.h"

#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/Display.h"
#include "lib/Error.h"
#include "lib/Log.h"
#include "lib/Store.h"
#include "models/AstrologyModels.h"
#include "models/ChatModels.h"
#include "models/DestinyModels.h"
#include "models/EmbattleModels.h"
#include "models/EquipModels.h"
#include "models/FairyModels.h"
#include "models/FragmentModels.h"
#include "models/GuardModels.h"
#include "models/LevelChapterModels.h"
#include "models/MailModels.h"
#include "models/NatureModels.h"
#include "models/PackageModels.h"
#include "models/RoleModels.h"
#include "models/ShopModels.h"
#include "models/TreasureModels.h"
#include "platform/ErrorGuard.h"
#include "platform/FileUtils.h"
#include "platform/actions/ProgressTo.h"
#include "platform/scene/AnimationCache.h"
#include "platform/scene/ProgressTimer.h"
#include "platform/scene/Sprite.h"
#include "platform/scene/SpriteFrameCache.h"
#include "platform/scene/TextureCache.h"
#include "scenes/EnterGame.h"
#include "views/DialogView.h"
#include "views/ViewStaticBase.h"
#include "views/common/DragonBonesNode.h"
#include "views/common/helper.h"

namespace qz {

namespace {

// The step holds calls and no store, so M::store() is asked when the step runs and not when the
// list is built.
template <class M>
LoadingGame::Step modelStep(const char* name) {
    return {name, [] { return M::store(); }, [] { M::destroyAll(); }, [] { M::load(); }};
}

// The `locked` level of the main-city row of that system, if there is one.
std::optional<double> unlockLevel(const char* system) {
    const auto row = TableMetaHelper::getRowByField("zhucheng", system, "system");
    if (!row) return std::nullopt;
    // A `locked` that is no number gives no level, and steps() then leaves the model out just as
    // it does for a missing row.
    const auto locked = TableMetaHelper::numberOf(row->value("locked", Json()));
    return locked;
}

// Rows whose `anims` is missing, empty or not text are passed over, because preload() builds file
// paths from each name.
std::vector<std::string> buildingAnims() {
    std::vector<std::string> anims;
    for (const Json* row : TableMetaHelper::orderedRows("zhucheng")) {
        const Json anim = row->value("anims", Json());
        if (anim.is_string() && !anim.get<std::string>().empty()) anims.push_back(anim.get<std::string>());
    }
    return anims;
}

}  // namespace

std::vector<LoadingGame::Step> LoadingGame::steps(double level) {
    std::vector<Step> list = {
        modelStep<NatureModels>("NatureModels"),   modelStep<FragmentModels>("FragmentModels"),
        modelStep<EquipModels>("EquipModels"),     modelStep<TreasureModels>("TreasureModels"),
        modelStep<FairyModels>("FairyModels"),     modelStep<EmbattleModels>("EmbattleModels"),
        modelStep<GuardModels>("GuardModels"),     modelStep<LevelChapterModels>("LevelChapterModels"),
        modelStep<ChatModels>("ChatModels"),       modelStep<MailModels>("MailModels"),
        modelStep<PackageModels>("PackageModels"), modelStep<ShopModels>("ShopModels"),
    };
    // Reaching the lock is enough: with a lock of 30, a role of level 30 gets the step and one of
    // level 29 does not.
    if (const auto locked = unlockLevel("ShowAstrology"); locked && level >= *locked) {
        list.push_back(modelStep<AstrologyModels>("AstrologyModels"));
    }
    if (const auto locked = unlockLevel("ShowDestiny"); locked && level >= *locked) {
        // The destiny rows are the table's; the step asks for the role's level and stars.
        list.push_back({"DestinyModels", [] { return DestinyModels::store(); }, [] { DestinyModels::destroyAll(); },
                        [] { DestinyModels::getData(); }});
    }
    return list;
}

std::shared_ptr<LoadingGame> LoadingGame::show() {
    auto scene = display::newScene();
    auto view = CCBLayer::create<LoadingGame>(Json::object());
    ViewStaticBase::centre(*view);
    scene->addChild(view);
    display::replaceScene(scene);
    return view;
}

LoadingGame::LoadingGame(const Json& options) : CCBView(options) {
    loadCCB(kLayout);
    auto sprite = platform::Sprite::create(kBarImage);
    bar_ = platform::ProgressTimer::create(sprite);
    bar_->setType(platform::ProgressTimer::Type::Bar);
    // A midpoint at x = 0 with a change rate in x only makes the bar grow from its left edge to
    // the right at full height.
    bar_->setMidpoint({0, 0.5});
    bar_->setBarChangeRate({1, 0});
    bar_->setPercentage(0);
    bar_->setName("bar");
    // The bar takes over the parent, anchor, position and z-order of the layout's `bar_bg`;
    // without that node it goes straight onto the view.
    if (const auto place = getNode("bar_bg"); place && place->getParent()) {
        bar_->setAnchorPoint(place->getAnchorPoint());
        bar_->setPosition(place->getPosition());
        place->getParent()->addChild(bar_, place->getLocalZOrder());
    } else {
        addChild(bar_);
    }
}

// Needs a shared_ptr that already owns the view, so the constructor cannot call it.
std::weak_ptr<LoadingGame> LoadingGame::weak() {
    return std::static_pointer_cast<LoadingGame>(shared_from_this());
}

void LoadingGame::onNodeEnter() {
    CCBView::onNodeEnter();
    // Entering the scene again must not enter the role or start the loading a second time.
    if (entered_) return;
    entered_ = true;
    const auto role = RoleModels::first();
    if (!role) throw Error("the loading screen needs a role of the account");
    const auto self = weak();
    // Registered before enterGame(), so that an event sent during that call is not missed.
    listenToOnce(*role, "roleEnterGame", [self] {
        if (auto view = self.lock()) view->load();
    });
    role->enterGame();
    // Textures and sprite frames still in use stay cached, while the animation cache is emptied
    // whole.
    platform::TextureCache::shared().removeUnusedTextures();
    platform::SpriteFrameCache::shared().removeUnusedSpriteFrames();
    platform::AnimationCache::shared().removeAll();
    DragonBonesNode::removeAllUnUsedBone();
}

void LoadingGame::load() {
    debug_time("LoadingGame");
    const auto role = RoleModels::curRole();
    // Without a current role or a numeric level this is 0, which leaves out the models whose lock
    // is above 0.
    const double level = role ? TableMetaHelper::numberOf(role->field("level")).value_or(0) : 0;
    steps_ = steps(level);
    count_ = steps_.size();
    // Lies below the share of the first step (1 of 14 is 7.1%, 1 of 12 is 8.3%), so the bar only
    // moves forward.
    bar_->setPercentage(kStartPercent);
    printLog("LOADING", "%d steps: %.1f%%", count_, kStartPercent);

    auto queue = Queue::create();
    const auto self = weak();
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        queue->add([self, i](Queue& q, const Args&) {
            if (auto view = self.lock()) view->runStep(q, i);
        });
    }
    // The preload serves the main city, so it is left out when the tutorial fight comes next;
    // without a role a null id is asked about.
    if (!tutorialFightFollows(role ? role->field("rookieId") : Json())) {
        queue->add([self](Queue& q, const Args&) {
            if (auto view = self.lock()) view->preload(q);
        });
    }
    queue->add([](Queue&, const Args&) {
        debug_timeEnd("LoadingGame");
        EnterGame();
    });
    queue->start();
}

// A retry calls this again with the same index, so the model is emptied before each load and the
// records of a failed attempt do not remain.
void LoadingGame::runStep(Queue& queue, std::size_t index) {
    const Step& step = steps_[index];
    debug_time(step.name);
    const std::shared_ptr<Store> store = step.store();
    step.destroy();
    // load() keeps the queue only in a local variable, so the listeners share its ownership while
    // the step is waiting.
    const auto held = queue.shared_from_this();
    const auto self = weak();
    // The step ends at the model's one "refresh"; a "load_error" offers to run it again.
    listenToOnce(*store, "refresh", [self, held, index, store] {
        auto view = self.lock();
        if (!view) return;
        // The event that comes first removes the listener of the other, so one attempt cannot both
        // finish and offer a retry, and a new attempt starts with no leftovers.
        view->stopListening(*store, "load_error");
        view->stepDone(*held, index);
    });
    listenToOnce(*store, "load_error", [self, held, index, store] {
        auto view = self.lock();
        if (!view) return;
        view->stopListening(*store, "refresh");
        printLog("LOADING", "%s failed to load: the player may try again", view->steps_[index].name);
        const auto dialog = DialogView::alert(kFailed);
        if (!dialog) return;
        // Only this step runs again; the models loaded before it keep their records and the queue
        // stays where it is.
        dialog->one("confirm", [self, held, index] {
            if (auto again = self.lock()) again->runStep(*held, index);
        });
    });
    // Comes last because both listeners must be in place before the store can answer.
    step.load();
}

void LoadingGame::stepDone(Queue& queue, std::size_t index) {
    debug_timeEnd(steps_[index].name);
    // Counts finished steps: of 12, index 0 gives 8.3 and index 11 gives 100, so the bar is full
    // before the preload, which does not move it.
    const double percent = static_cast<double>(index + 1) / static_cast<double>(count_) * 100;
    printLog("LOADING", "step %d/%d %s: %.1f%%", index + 1, count_, steps_[index].name, percent);
    // A move still running is ended first, so that two actions do not set the percentage at once.
    bar_->stopAllActions();
    bar_->runAction(platform::ProgressTo::create(kBarMove, percent));
    queue.next();
}

void LoadingGame::preload(Queue& queue) {
    auto& files = platform::FileUtils::shared();
    std::vector<std::string> sheets;
    for (const std::string& anim : buildingAnims()) {
        // A building named "tower" is looked for as anims/tower/tower.png and
        // anims/tower/tower.plist.
        const std::string base = "anims/" + anim + "/" + anim;
        bool complete = true;
        // Reported, and the loading goes on: a failed step would leave the screen standing for good.
        for (const auto& [suffix, what] : {std::pair{".png", "texture"}, std::pair{".plist", "plist"}}) {
            if (!files.isFileExist(base + suffix)) {
                platform::reportEscapedError("LoadingGame preload",
                                             std::string(what) + " file not found:" + base + suffix);
                complete = false;
            }
        }
        // Only a building with both files is loaded, as the sheet is of no use without its frame
        // list.
        if (complete) sheets.push_back(base + ".png");
    }
    // The empty callback means the queue does not wait for the map pictures; only the sheets below
    // release the next entry.
    helper::asyncLoadTexture(
        {"res/worldmap/0_1.jpg", "res/worldmap/0_2.jpg", "res/worldmap/0_3.jpg", "res/worldmap/0_4.jpg"}, {});
    const auto held = queue.shared_from_this();
    helper::asyncLoadPlist(sheets, [held] { held->next(); });
}

}  // namespace qz
