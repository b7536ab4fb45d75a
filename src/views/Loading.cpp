/*
 * Runs one spinner of two gears turning in opposite directions, made on first use and then reused.
 * show claims touches at once, attaches the instance to the running scene and reveals the gears
 * after a delay. hide stops the actions and lets touches through again, but leaves the node on its
 * scene.
 */
#include "views/Loading.h"

#include "lib/AppHooks.h"
#include "lib/Display.h"
#include "lib/Log.h"
#include "platform/actions/Actions.h"
#include "platform/scene/Director.h"
#include "platform/touch/EventDispatcher.h"
#include "views/ZOrderConfig.h"

namespace qz {

namespace {

std::shared_ptr<Loading>& slot() {
    // Never destroyed: the spinner may be on a scene when the process ends.
    static auto* kept = new std::shared_ptr<Loading>();
    return *kept;
}

}  // namespace

std::shared_ptr<Loading> Loading::getInstance() {
    auto& kept = slot();
    if (!kept) {
        kept = BaseView::create<Loading>();
        kept->setVisible(false);
    }
    return kept;
}

void Loading::destroyInstance() {
    // The slot keeps its reference, so the next show attaches the same object.
    if (auto& kept = slot()) kept->removeFromParentAndCleanup(false);
}

void Loading::installHooks() {
    AppHooks::shared().loadingShow = [] { getInstance()->show(); };
    AppHooks::shared().loadingHide = [] { getInstance()->hide(); };
}

Loading::Loading() {
    setName(kName);
    setContentSize(display::size());
    const double cx = display::cx();
    const double cy = display::cy();
    gear1 = platform::Sprite::create("ui/loading2.png");
    gear1->setName("gear1");
    // Each gear is moved half its own width from the middle: at cx 320, a first gear 80 wide goes
    // to x 280.
    gear1->setPosition(cx - gear1->getContentSize().width / 2, cy);
    addChild(gear1);
    gear2 = platform::Sprite::create("ui/loading.png");
    gear2->setName("gear2");
    gear2->setPosition(cx + gear2->getContentSize().width / 2, cy);
    addChild(gear2);
}

void Loading::ensureListener() {
    // The director's reset drops every listener; the spinner lives on, so it adds its own back.
    auto& events = platform::Director::shared().eventDispatcher();
    // Both tests are needed: `listener_` stays set even after the dispatcher has dropped it.
    if (listener_ && events.hasListenersForTarget(this)) return;
    listener_ = platform::EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    // The flag is read at each touch, so the listener can stay registered after hide without
    // claiming anything.
    listener_->onTouchBegan = [this](platform::Touch&, platform::Event&) { return swallowTouches; };
    events.addEventListenerWithSceneGraphPriority(listener_, this);
}

void Loading::stopEverything() {
    stopAllActions();
    gear1->stopAllActions();
    gear2->stopAllActions();
}

void Loading::show() {
    // Cancels a reveal still pending from an earlier show, which restarts the delay and keeps
    // rotations from piling up on the gears.
    stopEverything();
    swallowTouches = true;
    ensureListener();
    platform::Scene* scene = display::getRunningScene();
    if (!scene) {
        printLog("VIEW", "no running scene: the spinner is not attached");
    } else if (!scene->getChildByName(kName)) {
        auto self = getInstance();
        // A node has one parent, so it must leave a previous scene before it joins this one.
        self->removeFromParentAndCleanup(false);
        scene->addChild(self, ZOrderConfig::LoadingView);
    }
    auto reveal = platform::CallFunc::create([this] {
        setVisible(true);
        using namespace platform;
        gear1->runAction(RepeatForever::create(RotateBy::create(kGearTurn, -360)));
        // The same speed at the rim: the period grows with the gear's size.
        const double w1 = gear1->getContentSize().width;
        const double w2 = gear2->getContentSize().width;
        // Widths 80 and 120 give 0.5 * 1.5 = 0.75 s a turn; a zero width falls back to the first
        // gear's period and avoids the division.
        const double period = w1 > 0 && w2 > 0 ? kGearTurn * (w2 / w1) : kGearTurn;
        gear2->runAction(RepeatForever::create(RotateBy::create(period, 360)));
    });
    runAction(platform::Sequence::create({platform::DelayTime::create(kRevealDelay), reveal}));
}

void Loading::hide() {
    // This also drops a waiting reveal: after a hide within 0.6 s of show, the gears never appear.
    stopEverything();
    swallowTouches = false;
    setVisible(false);
}

}  // namespace qz
