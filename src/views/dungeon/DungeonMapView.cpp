/*
 * Draws the world map of chapters and handles the ways into it and onward from it. The create
 * function plays the cloud transition: the clouds close, the map is built behind them, they open,
 * and showMoveTo scrolls to the place that loadInfo stored in marked. A blocker node takes the
 * touches meanwhile, carries the timed steps and tells whether a transition is running. The gotoIt
 * function skips the clouds and, once isLock lets it through, stacks the map, the chapter page and
 * the level card. Store events and the closing of the elite page bring loadInfo back to rebuild
 * the cards.
 */
#include "views/dungeon/DungeonMapView.h"

#include <string>

#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/Display.h"
#include "lib/Log.h"
#include "lib/NodeExt.h"
#include "lib/ScrollViewExt.h"
#include "models/LevelChapterModels.h"
#include "models/LevelModels.h"
#include "models/ModelReply.h"
#include "models/OpenLevel.h"
#include "platform/actions/CallFunc.h"
#include "platform/actions/DelayTime.h"
#include "platform/actions/Sequence.h"
#include "platform/scene/Director.h"
#include "platform/scene/ScrollView.h"
#include "views/ZOrderConfig.h"
#include "views/common/DragonBonesNode.h"
#include "views/dungeon/DungeonInfo.h"
#include "views/dungeon/DungeonLevelItem.h"
#include "views/dungeon/DungeonLevelView.h"
#include "views/dungeon/DungeonViewHelper.h"
#include "views/dungeon/EliteDungeonLevelView.h"

namespace qz {

namespace {

constexpr const char* kTag = "DUNGEON";

// The touch blocker of the running transition, while it lives.
platform::NodeHandle& blocker() {
    // One handle shared by all calls. It is locked before use and does not keep the node alive.
    static platform::NodeHandle handle;
    return handle;
}

DragonBonesNode* cloudAnimation(const platform::NodePtr& cloud) {
    return dynamic_cast<DragonBonesNode*>(cloud->getChildByName("anim").get());
}

double playCloud(const platform::NodePtr& cloud, const std::string& name) {
    DragonBonesNode* anim = cloudAnimation(cloud);
    // Without the animation the duration is 0, so the transition moves on at once instead of
    // stalling.
    if (!anim || !anim->hasAnimation(name)) return 0;
    anim->gotoAndPlay(name);
    return anim->getAnimationDuration(name);
}

void after(platform::Node& node, double seconds, std::function<void()> step) {
    node.runAction(platform::Sequence::create(
        {platform::DelayTime::create(seconds), platform::CallFunc::create(std::move(step))}));
}

}  // namespace

bool DungeonMapView::transitionRunning() {
    const auto node = blocker().lock();
    // The parent is checked too: a blocker already taken off the scene may still be held
    // somewhere, and no longer counts.
    return node && node->getParent();
}

void DungeonMapView::create() {
    if (transitionRunning()) return;
    platform::Scene* scene = platform::Director::shared().getRunningScene();
    if (!scene) {
        printLog(kTag, "no running scene: the world map is not opened");
        return;
    }
    auto block = display::warpNode(platform::Node::create());
    block->setContentSize(display::size());
    NodeExt(block).makeTap([] {});
    scene->addChild(block, ZOrderConfig::MarkView);
    // From here on transitionRunning is true and a second create returns at once.
    blocker() = block;

    const platform::NodePtr cloud = app().getCloudEffect();
    // The cloud node is the app's and is used again for the next transition, so it is detached
    // without cleanup before it gets its new parent.
    if (cloud->getParent()) cloud->removeFromParentAndCleanup(false);
    scene->addChild(cloud, ZOrderConfig::CloudEffect);
    const double closing = playCloud(cloud, "Close");
    // The steps run as actions of the blocker, so a scene change ends the transition with it.
    platform::NodeHandle blockHandle = block;
    // The map is built only after the closing time has passed, so its appearance is hidden by the
    // clouds. The steps hold the blocker through a weak handle, since a strong one inside its own
    // action would keep the blocker alive in a cycle.
    after(*block, closing, [blockHandle, cloud] {
        auto map = createWithFillBg();
        // Weak, because the map may be closed before the clouds have opened.
        std::weak_ptr<DungeonMapView> weakMap = map;
        const double opening = playCloud(cloud, "Open");
        auto self = blockHandle.lock();
        if (!self) return;
        // The clouds go after two thirds of their opening: for 1.5 seconds that is at 1.0, and the
        // blocker follows 0.2 seconds later.
        after(*self, opening * 2 / 3, [blockHandle, cloud, weakMap] {
            cloud->removeFromParentAndCleanup(false);
            if (auto live = weakMap.lock()) live->showMoveTo();
            if (auto self = blockHandle.lock())
                after(*self, kBlockerTail, [blockHandle] {
                    if (auto done = blockHandle.lock()) done->removeFromParent();
                });
        });
    });
}

bool DungeonMapView::isLock(const Json& chapterId, const Json& sequence) {
    const auto chapter = LevelChapterModels::exists(chapterId);
    if (!chapter) {
        printLog(kTag, "chapter %s is not in the dungeon: counted as locked", chapterId.dump());
        return true;
    }
    // A locked chapter decides the answer alone; its levels are looked at only when the chapter
    // itself can be attacked.
    if (!chapter->can_attack()) return true;
    for (const auto& level : chapter->getLevels())
        if (ModelReply::numberOr(level->field("sequence")) == ModelReply::numberOr(sequence, -1))
            return !level->can_attack();
    printLog(kTag, "chapter %s has no level of sequence %s: counted as locked", chapterId.dump(), sequence.dump());
    return true;
}

void DungeonMapView::gotoIt(const Json& chapterId, const Json& sequence) {
    // Tested before anything is opened, so a locked target leaves the current page in place.
    // Passing also means that the chapter was found in the store.
    if (isLock(chapterId, sequence)) return;
    auto map = createWithFillBg();
    map->openLevel(LevelChapterModels::exists(chapterId), sequence);
}

DungeonMapView::DungeonMapView(const Json& options) : ViewStatic(options) {
    loadCCB(kLayout);
    setHandler("elite_btn", [](BaseClass& self, platform::Node&) { static_cast<DungeonMapView&>(self).showElite(); });
    pointer = DungeonViewHelper::newPointer();
    // As a child of the picture the pointer scrolls along with the map, and order 3 puts it above
    // the cards at 2.
    if (auto picture = map()) picture->addChild(pointer, 3);
    loadInfo();
    // The scroll area takes the picture's size and starts at its centre; showMoveTo can move it to
    // the marked chapter afterwards.
    if (auto scroll = getNode<platform::ScrollView>("scroll"); scroll && map()) {
        const platform::Size size = map()->getContentSize();
        scroll->setContentSize(size);
        ScrollViewExt(scroll).scrollToCenter({size.width / 2, size.height / 2}, true);
    }
}

void DungeonMapView::onNodeEnter() {
    ViewStatic::onNodeEnter();
    if (bound_) return;
    bound_ = true;
    auto redraw = [this] { DungeonViewHelper::redrawSoon(*this, pending_, [this] { loadInfo(); }); };
    listenTo(*LevelChapterModels::store(), "change refresh", redraw);
    listenTo(*LevelModels::store(), "change refresh", redraw);
}

platform::NodePtr DungeonMapView::map() const {
    auto scroll = getNode<platform::ScrollView>("scroll");
    // The picture is the container's first child; without one the callers skip the cards, the
    // pointer and the scrolling.
    if (!scroll || scroll->getContainer()->getChildren().empty()) return nullptr;
    return scroll->getContainer()->getChildren().front();
}

void DungeonMapView::loadInfo() {
    ++redraws;
    for (const auto& card : cards) card->removeFromParent();
    cards.clear();
    if (pointer) pointer->setVisible(false);
    DungeonViewHelper::setVisible(*this, "elite_btn", OpenLevel::isOpen("JY", true));
    // Cleared before the early return, so showMoveTo cannot scroll to a place left from an earlier
    // pass.
    marked.reset();
    const auto picture = map();
    if (!picture) return;
    const platform::Size size = picture->getContentSize();
    for (const auto& chapter : LevelChapterModels::getNormalChapter()) {
        if (!chapter->can_attack()) continue;
        const auto x = TableMetaHelper::numberOf(chapter->field("x"));
        const auto y = TableMetaHelper::numberOf(chapter->field("y"));
        if (!x || !y) {
            printLog(kTag, "chapter %s has no position: not drawn", chapter->id().dump());
            continue;
        }
        // The chapter's x and y are shares of the picture: 0.25 and 0.5 on a picture of 2000 by
        // 1000 give (500, 500).
        const platform::Vec2 at{size.width * *x, size.height * *y};
        auto card = CCBLayer::create<DungeonInfo>(Json{{"record", {{"id", chapter->id()}}}});
        card->setAnchorPoint({0.5, 0.5});
        card->setPosition(at);
        picture->addChild(card, 2);
        const Json id = chapter->id();
        // The card is the map's child, so its listener never outlives the map.
        NodeExt(card).listenTap([this, id] { onOpenLevel(LevelChapterModels::exists(id)); });
        cards.push_back(card);
        // Every level counts here, even one that cannot be attacked yet. A chapter without levels
        // leaves this false and gets no pointer.
        bool unstarred = false;
        for (const auto& level : chapter->getLevels()) unstarred = unstarred || level->stars() == 0;
        // Later chapters overwrite earlier ones, so pointer and marked both end on the last match.
        if (unstarred && pointer) {
            pointer->setPosition(at.x, at.y + kPointerRise);
            pointer->setVisible(true);
            marked = at;
        }
    }
}

void DungeonMapView::showMoveTo() {
    auto scroll = getNode<platform::ScrollView>("scroll");
    if (!marked || !scroll) return;
    ScrollViewExt(scroll).scrollToCenter(*marked, true);
}

std::shared_ptr<DungeonLevelView> DungeonMapView::onOpenLevel(const std::shared_ptr<LevelChapterModels>& chapter) {
    if (!chapter) return nullptr;
    return DungeonLevelView::createInBgFill({{"record", {{"id", chapter->id()}}}});
}

std::shared_ptr<DungeonLevelView> DungeonMapView::openLevel(const std::shared_ptr<LevelChapterModels>& chapter,
                                                            const Json& sequence) {
    auto page = onOpenLevel(chapter);
    // Without a sequence only the chapter page is opened, with no card on top.
    if (!page || sequence.is_null()) return page;
    // The card of the level with that sequence, which is what isLock looked at.
    const auto levels = chapter->getLevels();
    // Turns the sequence into the place in the list that openSeq expects, counted from 1. If
    // sequence 3 belongs to the second level, the difference is logged and openSeq gets 2.
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (ModelReply::numberOr(levels[i]->field("sequence")) != ModelReply::numberOr(sequence, -1)) continue;
        if (ModelReply::numberOr(sequence) != static_cast<double>(i + 1))
            printLog(kTag, "level %s of sequence %s is level %d of its chapter in id order", levels[i]->id().dump(),
                     sequence.dump(), static_cast<long long>(i + 1));
        page->openSeq(chapter, static_cast<int>(i + 1));
        return page;
    }
    return page;
}

void DungeonMapView::showElite() {
    // Checked again at the tap, since the button's visibility dates from the last redraw.
    if (!OpenLevel::isOpen("JY")) return;
    const auto chapter = LevelChapterModels::getEliteChapterToShow();
    if (!chapter) return;
    auto elite =
        EliteDungeonLevelView::createWithMask({{"record", {{"id", chapter->id()}}}}, ZOrderConfig::Mask, "close", 2);
    // The elite page may outlive the map, so its close callback holds the map weakly and does
    // nothing once it is gone.
    platform::NodeHandle self = shared_from_this();
    elite->bind("close", [self] {
        if (auto view = std::dynamic_pointer_cast<DungeonMapView>(self.lock())) view->loadInfo();
    });
}

}  // namespace qz
