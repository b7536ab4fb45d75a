/*
 * Plays a guide's steps as an overlay that holds back touches from the screen below. create() puts
 * the view on the scene and schedules nextStep(), which takes one row off the queue and shows
 * either the girl's dialog, left through onStart(), or a hand and a frame around a target, left by
 * a tap inside it. That tap is swallowed and sent again as a marked one, which onTouchBegan() lets
 * through to the control beneath. With the queue empty, end() raises "end" and removes the view.
 */
#include "views/rookie/RookieView.h"

#include <algorithm>
#include <string>
#include <utility>

#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/Display.h"
#include "lib/Log.h"
#include "lib/NodeExt.h"
#include "platform/actions/CallFunc.h"
#include "platform/actions/FadeIn.h"
#include "platform/actions/FadeOut.h"
#include "platform/actions/MoveBy.h"
#include "platform/actions/RepeatForever.h"
#include "platform/actions/ScaleTo.h"
#include "platform/actions/Sequence.h"
#include "platform/scene/Director.h"
#include "platform/scene/Label.h"
#include "platform/scene/Scale9Sprite.h"
#include "platform/scene/Sprite.h"
#include "platform/touch/EventDispatcher.h"
#include "views/ViewStaticBase.h"
#include "views/ZOrderConfig.h"
#include "views/rookie/Rookie.h"

namespace qz {

namespace {

// A missing column and a value that is no number both give the fallback.
double numberIn(const Json& row, const char* column, double fallback = 0) {
    const auto found = row.find(column);
    return found == row.end() ? fallback : TableMetaHelper::numberOf(*found).value_or(fallback);
}

// The wait before a step shows after a tap: its `time`, 0.1 without one (or without a step).
double waitFor(const std::deque<Json>& steps) {
    if (steps.empty() || !Rookie::isSet(steps.front().value("time", Json()))) return RookieView::kStepGap;
    return numberIn(steps.front(), "time", RookieView::kStepGap);
}

}  // namespace

std::shared_ptr<RookieView> RookieView::create(std::vector<Json> steps) {
    std::stable_sort(steps.begin(), steps.end(),
                     [](const Json& a, const Json& b) { return numberIn(a, "id") < numberIn(b, "id"); });
    auto view = CCBLayer::create<RookieView>(std::move(steps));
    view->setContentSize(display::size());
    ViewStaticBase::centre(*view);
    ViewStaticBase::addToRunningScene(view, ZOrderConfig::RookieView);
    view->blockTouches();
    // A `time` of 2 shows the first step after 2 + kStepGap. Without steps the timer still runs,
    // and nextStep() then ends the guide.
    const double first = view->steps.empty() ? 0 : numberIn(view->steps.front(), "time");
    // The timer belongs to the view, so the raw pointer is enough; a shared one would let the view
    // keep itself alive through its own timer.
    NodeExt(view).performWithDelay([raw = view.get()] { raw->nextStep(); }, first + kStepGap);
    return view;
}

RookieView::RookieView(std::vector<Json> rows) : steps(rows.begin(), rows.end()) {
    loadCCB(kLayout);
    setHandler("back_btn", [](BaseClass& self, platform::Node&) { static_cast<RookieView&>(self).end(); });
    setHandler("start_btn", [](BaseClass& self, platform::Node&) { static_cast<RookieView&>(self).onStart(); });

    // The hand's holder stays where it is placed; the arrow inside it nudges towards the target.
    hand = platform::Node::create();
    auto arrow = platform::Sprite::create(kArrow);
    hand->setContentSize(arrow->getContentSize());
    // The anchor is the middle of the right edge, the side that faces the target. setPosition()
    // therefore places that edge, and a negative x scale flips the hand around it.
    hand->setAnchorPoint({1, 0.5});
    arrow->setAnchorPoint({0, 0});
    arrow->setPosition(0, 0);
    // Ten units out and back in 0.3 seconds. Mirroring the holder turns this motion round as well,
    // so the arrow still nudges towards the target.
    arrow->runAction(platform::RepeatForever::create(platform::Sequence::create(
        {platform::MoveBy::create(0.15, {10, 0}), platform::MoveBy::create(0.15, {-10, 0})})));
    hand->addChild(arrow);
    hand->setVisible(false);
    addChild(hand, 2);
}

void RookieView::blockTouches() {
    // The listener belongs to the node, which must be shared by now; it goes at clean-up.
    listener_ = platform::EventListenerTouchOneByOne::create();
    // Swallowing applies to the touches onTouchBegan() claims with true; one it refuses travels on
    // to the controls below.
    listener_->setSwallowTouches(true);
    listener_->onTouchBegan = [this](platform::Touch& touch, platform::Event&) { return onTouchBegan(touch); };
    listener_->onTouchEnded = [this](platform::Touch& touch, platform::Event&) { onTouchEnded(touch); };
    platform::Director::shared().eventDispatcher().addEventListenerWithSceneGraphPriority(listener_, this);
}

// The origin is the screen size times the place's fraction, plus the row's offset: on a screen 960
// wide, the centre with position_x -100 gives x = 480 - 100 = 380. It is a corner of the target,
// not its middle; callers add half the size to get the centre.
platform::Rect RookieView::targetRect(const Json& row) {
    const std::string place = row.value("vfx_place", std::string("CENTER"));
    const platform::Vec2 fraction =
        display::isAnchorName(place) ? display::anchorPoint(display::anchorType(place)) : platform::Vec2{0.5, 0.5};
    if (!display::isAnchorName(place))
        printLog("ROOKIE", "step %s: unknown vfx_place %s, the centre is used", row.value("id", Json()), place);
    const double x = display::width() * fraction.x + numberIn(row, "position_x");
    const double y = display::height() * fraction.y + numberIn(row, "position_y");
    return {x, y, numberIn(row, "width"), numberIn(row, "height")};
}

// Left of the target if the hand fits there, else mirrored on the right, with a gap of 10. For a
// hand 80 wide, a target at x 200 leaves 190, so the hand's edge goes to 190. A target at x 60 and
// 100 wide leaves only 50, so the edge goes to 60 + 100 + 10 = 170.
RookieView::HandPlace RookieView::handPlace(const platform::Rect& rect, double handWidth) {
    const double cy = rect.origin.y + rect.size.height / 2;
    const double left = rect.origin.x - 10;
    if (left > handWidth) return {{left, cy}, false};
    return {{rect.origin.x + rect.size.width + 10, cy}, true};
}

void RookieView::nextStep() {
    // A delayed call can come due after the guide has ended.
    if (ended_) return;
    if (steps.empty()) {
        end();
        return;
    }
    step = steps.front();
    steps.pop_front();
    // No tap counts until the new step's frame has reached its size.
    target.reset();
    if (Rookie::isSet(step.value("girl", Json()))) {
        runAnimation("show_mm");
        hand->setVisible(false);
        if (auto intro = getNode("intro_sp")) intro->setVisible(true);
        if (auto text = getNode<platform::Label>("dialog_txt")) text->setString(step.value("info", std::string()));
        // `target` stays empty on a dialog step, so a tap on the screen does not move the guide
        // on.
        return;
    }
    showPointing();
}

void RookieView::showPointing() {
    runAnimation("show_setp");
    hand->setVisible(true);
    const platform::Rect rect = targetRect(step);
    const platform::Vec2 centre{rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2};

    if (frame) NodeExt::remove(frame);
    auto halo = platform::Scale9Sprite::create(kHalo, {5, 5, 101, 101});
    // Starts at four times the target and shrinks to a quarter scale, so a 100 x 50 target begins
    // at 400 x 200 and ends at its own size. The callback then swaps to scale 1 with the real
    // content size, which looks equally large but draws the nine-patch border at full thickness.
    halo->setContentSize({rect.size.width * 4, rect.size.height * 4});
    halo->setAnchorPoint({0.5, 0.5});
    halo->setPosition(centre);
    frame = halo;
    addChild(halo, 1);
    // The halo owns the action and the action owns the callback, so a strong pointer in it would
    // be a cycle.
    platform::NodeHandle weakHalo = halo;
    halo->runAction(platform::Sequence::create(
        {platform::ScaleTo::create(kShrink, 0.25), platform::CallFunc::create([this, weakHalo, rect] {
             const auto node = weakHalo.lock();
             if (!node) return;
             node->setScale(1);
             node->setContentSize(rect.size);
             node->runAction(platform::RepeatForever::create(
                 platform::Sequence::create({platform::FadeOut::create(0.5), platform::FadeIn::create(0.5)})));
             // Only a frame at its size takes the tap.
             target = rect;
         })}));

    const HandPlace place = handPlace(rect, hand->getContentSize().width);
    hand->setPosition(place.point);
    hand->setScaleX(place.mirrored ? -1 : 1);
    if (auto intro = getNode("intro_sp")) intro->setVisible(false);
}

void RookieView::onStart() {
    // A pointing step is left only by tapping its target; the button counts on dialog steps alone.
    if (ended_ || !Rookie::isSet(step.value("girl", Json()))) return;
    if (Rookie::isSet(step.value("back_home", Json()))) {
        // Only the feature layers: the spinner, the overlays and the system dialogs above it stay.
        if (platform::Scene* scene = display::getRunningScene()) {
            // Collected first, because removing a page changes the list of children that the loop
            // walks.
            std::vector<platform::NodeHandle> pages;
            for (const auto& child : scene->getChildren()) {
                const int z = child->getLocalZOrder();
                if (z > ZOrderConfig::Main && z < ZOrderConfig::LoadingView) pages.push_back(child);
            }
            for (const auto& page : pages) NodeExt::remove(page);
        }
        Rookie::callMainCity("hideBtnMenus");
    }
    // 1 and 2 ask the city to scroll; another value, or none, leaves it where it is. This comes
    // before nextStep(), whose target may lie on the side scrolled to.
    const double side = numberIn(step, "scale_side");
    if (side == 1) Rookie::callMainCity("scrollToLeft");
    if (side == 2) Rookie::callMainCity("scrollToRight");
    nextStep();
}

bool RookieView::onTouchBegan(const platform::Touch& touch) {
    // 0 means no tap is being passed on. The mark is cleared on a match, so it lets exactly one
    // touch through, and the others are claimed and stay with the overlay.
    if (passMark != 0 && touch.getMark() == passMark) {
        passMark = 0;
        return false;  // the tap passed on goes to the control beneath
    }
    return true;
}

void RookieView::onTouchEnded(const platform::Touch& touch) {
    if (!target || ended_) return;
    // The target is measured on the screen, so the point is taken in the space of the parent, the
    // scene, and not in the view's own.
    const platform::Vec2 point = getParent() ? getParent()->convertTouchToNodeSpace(touch) : touch.getLocation();
    if (!target->containsPoint(point)) return;
    // Copied before the reset, which also stops a second tap from counting; the centre is still
    // needed below.
    const platform::Rect rect = *target;
    target.reset();
    runAnimation("hide");
    hand->setVisible(false);
    if (frame) {
        NodeExt::remove(frame);
        frame = nullptr;
    }
    // The current step has already left the queue, so waitFor() reads the `time` of the one to
    // come: 1 gives 1 + kStepGap, and none gives twice kStepGap.
    NodeExt(*this).performWithDelay([this] { nextStep(); }, waitFor(steps) + kStepGap);
    const platform::Vec2 centre{rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2};
    // The copy goes to the target's centre rather than to the player's point, so a tap near the
    // frame's edge still hits the control. The callback stores the mark by which onTouchBegan()
    // knows the copy.
    injector_.markedTap(centre, kTapFinger, [this](std::uint64_t mark) { passMark = mark; });
}

void RookieView::end() {
    if (ended_) return;
    // Set before the event goes out, so a listener that calls end() again does not raise it twice.
    ended_ = true;
    target.reset();
    emit("end");
    NodeExt::remove(shared_from_this());
}

}  // namespace qz
