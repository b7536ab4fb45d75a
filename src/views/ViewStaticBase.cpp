/*
 * Puts views on screen and takes them off again for the classes that derive from it. A page opener
 * calls prepareContainer before it builds the page and placeInContainer afterwards, with the same
 * mode in both. A popup goes through openWithMask, which hangs it under a dimming mask and stores
 * the close strategy that remove() plays later. remove() deals with the view alone; the mask goes
 * by a tap outside or through removeMaskSoon.
 */
#include "views/ViewStaticBase.h"

#include "lib/Display.h"
#include "lib/Log.h"
#include "lib/NodeExt.h"
#include "platform/Scheduler.h"
#include "platform/actions/Actions.h"
#include "platform/scene/LayerColor.h"
#include "views/FeatureBgView.h"

namespace qz {

// The class does not derive from Node, so the cast goes sideways through the complete object and
// needs a leaf that is also a node. shared_from_this needs the view to be owned by a shared
// pointer already, which rules out calls from a constructor.
platform::NodePtr ViewStaticBase::viewNode() {
    auto* node = dynamic_cast<platform::Node*>(this);
    if (!node) throw Error("ViewStaticBase: the view is not a node");
    return node->shared_from_this();
}

void ViewStaticBase::remove() {
    // Held for the whole call, so the view outlives its own detaching even if the scene had the
    // last other reference.
    platform::NodePtr view = viewNode();
    using namespace platform;
    switch (closeStrategy_) {
        case CloseStrategy::Immediate:
            NodeExt(view).remove();
            return;
        case CloseStrategy::ShrinkOut:
            // RemoveSelf comes last because the action runs on the view itself: removed earlier,
            // the view would take the animation with it.
            view->runAction(
                Sequence::create({EaseBackIn::create(ScaleTo::create(0.15, 0.1)), RemoveSelf::create(true)}));
            return;
        case CloseStrategy::MoveOut: {
            // For a view anchored at its centre this is just out of sight: on a screen 960 high a
            // view 400 high ends at y 1160, its lower edge at 960.
            const Vec2 above{display::width() / 2, display::height() + view->getContentSize().height / 2};
            view->runAction(
                Sequence::create({EaseBackIn::create(MoveTo::create(0.3, above)), RemoveSelf::create(true)}));
            return;
        }
    }
}

void ViewStaticBase::centre(platform::Node& view) {
    NodeExt(view).align(display::CENTER, display::cx(), display::cy());
}

void ViewStaticBase::addToRunningScene(const platform::NodePtr& node, int zOrder) {
    platform::Scene* scene = display::getRunningScene();
    if (!scene) {
        printLog("VIEW", "no running scene: the view is not shown");
        return;
    }
    scene->addChild(node, zOrder);
}

// The two In modes set the container's state here, before the page exists. WithBg sets it in
// placeInContainer instead, and WithFillBg sets it in neither.
void ViewStaticBase::prepareContainer(PageMode mode) {
    switch (mode) {
        case PageMode::WithBg:
        case PageMode::WithFillBg:
            FeatureBgView::getInstance();
            break;
        case PageMode::InBg: {
            auto bg = FeatureBgView::getInstance();
            bg->setUserState("Default");
            bg->hideShopBg();
            break;
        }
        case PageMode::InBgFill:
            FeatureBgView::getInstance()->setUserState("Default");
            break;
    }
}

void ViewStaticBase::placeInContainer(const platform::NodePtr& view, PageMode mode) {
    auto bg = FeatureBgView::getInstance();
    switch (mode) {
        case PageMode::WithBg:
            bg->setUserState("Default");
            if (bg->isMapInBackList()) {
                bg->addView(view);
            } else {
                bg->setView(view);
            }
            break;
        case PageMode::WithFillBg:
            bg->setFillView(view);
            break;
        case PageMode::InBg:
            bg->addView(view);
            break;
        case PageMode::InBgFill:
            bg->addFillView(view);
            break;
    }
}

platform::NodePtr ViewStaticBase::openWithMask(ViewStaticBase& popup, int zOrder, int maskTapFlag,
                                               const std::string& animation, std::function<void()> raiseClose) {
    platform::NodePtr view = popup.viewNode();
    centre(*view);
    platform::NodePtr mask = platform::LayerColor::create(platform::Color4B{0, 0, 0, 100});
    NodeExt::extend(mask);
    // The tap handler belongs to the mask, so it holds the mask by a weak handle: an owning
    // pointer there would keep the mask alive through its own handler.
    platform::NodeHandle maskHandle = mask;
    if (maskTapFlag == 1) {
        // Only a tap outside the view reaches the mask: the view swallows its own.
        NodeExt(mask).makeTap([maskHandle, raiseClose = std::move(raiseClose)] {
            // The event goes out while the popup is still in place. Removing the mask then takes
            // the popup along as its child, with no close animation started here.
            raiseClose();
            NodeExt::remove(maskHandle);
        });
    } else {
        NodeExt(mask).makeTap();
    }
    mask->addChild(view);
    view->setScale(1);

    const double W = display::width();
    const double H = display::height();
    const double h = view->getContentSize().height;
    using namespace platform;
    if (animation == "default") {
        view->setScale(0.1);
        view->runAction(EaseBackOut::create(ScaleTo::create(0.15, 1)));
        popup.setCloseStrategy(CloseStrategy::ShrinkOut);
    } else if (animation == "MoveInMoveOut") {
        view->setPosition(Vec2{W / 2, H + h / 2});
        // The steps must add up to the centre: from H + h/2 the first move reaches H/2 - 125, then
        // come H/2 + 75, H/2 - 25, H/2 + 25 and H/2. Changing one offset means changing the 125 as
        // well.
        view->runAction(Sequence::create({
            MoveBy::create(0.3, {0, -(H / 2 + h / 2 + 125)}),
            EaseOut::create(MoveBy::create(0.3, {0, 200}), 2),
            EaseIn::create(MoveBy::create(0.2, {0, -100}), 2),
            EaseOut::create(MoveBy::create(0.1, {0, 50}), 2),
            EaseIn::create(MoveBy::create(0.1, {0, -25}), 2),
        }));
        popup.setCloseStrategy(CloseStrategy::MoveOut);
    } else {
        popup.setCloseStrategy(CloseStrategy::Immediate);
    }

    NodeExt(view).makeTap();
    addToRunningScene(mask, zOrder);
    // Returned even when no scene was running, in which case nothing here keeps the mask alive
    // after the return.
    return mask;
}

void ViewStaticBase::removeMaskSoon(const platform::NodeHandle& mask) {
    // Not tied to a node: the view asking is gone by then.
    platform::Scheduler::shared().scheduleOnce([mask](double) { NodeExt::remove(mask); }, kMaskRemoveDelay);
}

}  // namespace qz
