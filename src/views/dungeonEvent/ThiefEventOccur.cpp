/*
 * Runs a timed tapping game through the stages Opening, Playing, Waiting and Result. start() opens
 * the round, hit() raises catch_ and moves the bar, the face and the text with it, and tick()
 * counts the time down and reports the catch. buyAll() can cut in from Opening or Playing and asks
 * for the full prize instead. Both requests end in onPrize(), which shows the count the server
 * returned rather than the local one. Each path leaves Playing before it sends, so late ticks and
 * hits are ignored.
 */
#include "views/dungeonEvent/ThiefEventOccur.h"

#include <algorithm>
#include <cmath>

#include "data/Common.h"
#include "data/GameConfig.h"
#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/Log.h"
#include "lib/NodeExt.h"
#include "platform/Clock.h"
#include "platform/actions/Actions.h"
#include "platform/scene/Label.h"
#include "platform/scene/ParticleSystem.h"
#include "platform/scene/Sprite.h"
#include "views/common/DragonBonesNode.h"
#include "views/common/helper.h"
#include "views/popups/PropsMiss.h"

namespace qz {

namespace {

void setFace(CCBLayer& view, const char* image) {
    if (auto face = view.getNode<platform::Sprite>("face_sp")) face->setTexture(image);
}

}  // namespace

// Whole seconds only: ticks at 100.8 and 101.0 read 100 and 101, so the countdown drops by 1
// between them, and ticks within the same second take nothing off.
double ThiefEventOccur::wallSeconds() {
    return std::floor(platform::wallClock().nowSeconds());
}

ThiefEventOccur::ThiefEventOccur(const Json& options) : ViewStatic(options) {
    loadCCB(kLayout);
    // Stays 0 when not configured, so each division by max_ is guarded.
    max_ = configNumber("INSTANCE_THIEF_REWARD_MAX").value_or(0);
    setText("money_1", numberText(configNumber("INSTANCE_THIEF_MONEY").value_or(0)));
    if (const auto sprite = getNode<platform::Sprite>("bar"); sprite && sprite->getParent()) {
        // The bar's picture fills from the bottom as the catch grows.
        auto image = platform::Sprite::create();
        image->setTexture(sprite->getTexture());
        bar_ = platform::ProgressTimer::create(image);
        bar_->setType(platform::ProgressTimer::Type::Bar);
        // The midpoint pins the bottom edge, and a change rate of 0 in x keeps the full width, so
        // the percentage alters the height alone.
        bar_->setMidpoint({0, 0});
        bar_->setBarChangeRate({0, 1});
        // The timer takes over the sprite's anchor, position, size and draw order, so it covers
        // the same spot once the sprite is hidden.
        bar_->setAnchorPoint(sprite->getAnchorPoint());
        bar_->setPosition(sprite->getPosition());
        bar_->setContentSize(sprite->getContentSize());
        bar_->setPercentage(0);
        sprite->getParent()->addChild(bar_, sprite->getLocalZOrder());
        sprite->setVisible(false);
    }
    // Grey faces stand for marks not yet reached; hit() and climbFaces() hide each one as the
    // moving face passes it.
    for (const char* face : {"face_2", "face_3"})
        if (auto node = getNode(face)) node->setGrey(true);
    place("face_sp", "face_box", 0);
    // With a maximum of 36000, the marks 9000 and 18000 sit at 0.25 and 0.5 of the box height.
    if (max_ > 0) {
        place("face_2", "face_box", kFirstMark / max_);
        place("face_3", "face_box", kSecondMark / max_);
    }
    if (auto light = getNode("light_sp"))
        light->runAction(platform::RepeatForever::create(platform::RotateBy::create(3, 360)));
    runAnimation("Occur");
    // Actions and taps of the window's own nodes end with it, so they may hold it plainly (it is not
    // shared yet while it is being built).
    runAction(platform::RepeatForever::create(
        platform::Sequence::create({platform::DelayTime::create(kBlink), platform::CallFunc::create([this] {
                                        const auto up = getNode("up_sp");
                                        const auto down = getNode("down_sp");
                                        if (!up || !down) return;
                                        const bool upShown = up->isVisible();
                                        up->setVisible(!upShown);
                                        down->setVisible(upShown);
                                    })})));
    setHandler("catch_btn", [](BaseClass& self, platform::Node&) { static_cast<ThiefEventOccur&>(self).start(); });
    if (const auto touch = getNode("touch")) NodeExt(touch).makeTap([this] { start(); });
    setHandler("get_btn", [](BaseClass& self, platform::Node&) { static_cast<ThiefEventOccur&>(self).buyAll(); });
    const Handler leave = [](BaseClass& self, platform::Node&) { static_cast<ThiefEventOccur&>(self).quit(); };
    setHandler("pass_by_btn", leave);
    setHandler("confirm_btn", leave);
}

// Sets only the height: fraction 0 is the bottom of the box and 1 its top. The fraction is not
// clamped here, so callers keep it in range.
void ThiefEventOccur::place(const char* outlet, const char* within, double fraction) {
    const auto node = getNode(outlet);
    const auto box = getNode(within);
    if (node && box) node->setPositionY(box->getContentSize().height * fraction);
}

void ThiefEventOccur::start() {
    // The layout button and the "touch" node both lead here; the stage check lets only the first
    // tap start the round.
    if (stage_ != Stage::Opening) return;
    stage_ = Stage::Playing;
    runAnimation("Hit");
    removeNode("touch");
    taps_ = 0;
    // The count begins at 1, so a first hit worth 40 shows 41.
    catch_ = 1;
    secondsLeft_ = configNumber("INSTANCE_THIEF_CD").value_or(0);
    // Must be set before the first tick, which would otherwise subtract the whole clock reading
    // and end the round at once.
    lastTick_ = wallSeconds();
    const std::weak_ptr<ThiefEventOccur> weak = std::static_pointer_cast<ThiefEventOccur>(shared_from_this());
    NodeExt(shared_from_this())
        .schedule(
            [weak] {
                if (const auto self = weak.lock()) self->tick();
            },
            kTick);
    setText("money", numberText(configNumber("INSTANCE_THIEF_MONEY").value_or(0)));
    setHandler("close_btn",
               [](BaseClass& self, platform::Node&) { static_cast<ThiefEventOccur&>(self).confirmLeave(); });
    const auto area = getNode("touchLayer");
    const auto row = TableMetaHelper::getRow("mercenary", kFigure);
    if (area && area->getParent() && row && row->value("bone", Json()).is_string()) {
        try {
            thief_ = helper::getAnimationOfRole(kFigure, "Stand");
            const double scale =
                row->value("scene_scale", Json(1)).is_number() ? (*row)["scene_scale"].get<double>() : 1;
            thief_->setScale(scale * kFigureScale);
            thief_->setPosition(area->getPosition());
            area->getParent()->addChild(thief_, area->getLocalZOrder());
        } catch (const Error& e) {
            printLog("ERR", "no thief figure: %s", std::string(e.what()));
            // The round goes on without a figure: taps land on "touchLayer", and hit() checks
            // thief_ before animating it.
            thief_.reset();
        }
    }
    if (area)
        NodeExt(area).makeTap([weak] {
            if (const auto self = weak.lock()) self->hit();
        });
}

int ThiefEventOccur::gain() {
    const Json setting = App::hasConfig() ? GameConfig::shared().value("INSTANCE_THIEF_REWARD") : Json();
    try {
        const auto bounds = common::string2NumberList(setting, ":");
        // Exactly two ordered bounds are accepted, and none below zero, so a hit cannot shrink the
        // catch. With anything else the hit still counts as a tap but adds no coins.
        if (bounds.size() == 2 && bounds[0] <= bounds[1] && bounds[0] >= 0)
            return random(static_cast<int>(bounds[0]), static_cast<int>(bounds[1]));
    } catch (const Error&) {
    }
    printLog("ERR", "INSTANCE_THIEF_REWARD is not \"lo:hi\": %s", setting.dump());
    return 0;
}

void ThiefEventOccur::hit() {
    if (stage_ != Stage::Playing) return;
    // A hit while paused resumes the round. Moving lastTick_ to now keeps the paused seconds from
    // being charged by the next tick.
    if (paused_) {
        paused_ = false;
        lastTick_ = wallSeconds();
    }
    ++taps_;
    catch_ += gain();
    // A catch of exactly 9000 does not pass the mark. The higher mark is tested second, so a hit
    // that clears both ends on the second face.
    if (catch_ > kFirstMark) {
        setFace(*this, kFirstFace);
        setShown("face_2", false);
    }
    if (catch_ > kSecondMark) {
        setFace(*this, kSecondFace);
        setShown("face_3", false);
    }
    if (catch_ >= max_) {
        // Capped before the fraction is computed, so the bar and the face cannot run past the top.
        catch_ = max_;
        setShown("light_sp", true);
    }
    // One fraction drives the text position, the bar and the face: 9000 of 36000 gives 0.25 and a
    // bar at 25 percent.
    const double fraction = max_ > 0 ? catch_ / max_ : 0;
    setText("silver", numberText(catch_));
    place("get_silver", "height", fraction);
    if (bar_) bar_->setPercentage(fraction * 100);
    place("face_sp", "face_box", fraction);
    if (thief_) thief_->gotoAndPlay("Damege");
    if (const auto pos = getNode("pos")) {
        auto burst = platform::ParticleSystem::create("vfx/drop_coin.plist");
        // The outlet's position is in its parent's space while the burst becomes a child of this
        // window, so it is converted through world space. The burst removes itself after 2
        // seconds.
        burst->setPosition(convertToNodeSpace(
            pos->getParent() ? pos->getParent()->convertToWorldSpace(pos->getPosition()) : pos->getPosition()));
        addChild(burst, 100);
        burst->runAction(platform::Sequence::create({platform::DelayTime::create(2), platform::RemoveSelf::create()}));
    }
}

void ThiefEventOccur::tick() {
    if (stage_ != Stage::Playing || paused_) return;
    const double now = wallSeconds();
    secondsLeft_ -= now - lastTick_;
    lastTick_ = now;
    // A long gap between ticks can push the time below zero: 1 second left and 3 elapsed gives -2,
    // shown as 0.
    setText("time", numberText(secondsLeft_ > 0 ? std::ceil(secondsLeft_) : 0));
    if (secondsLeft_ > 0) return;
    // Changed before the request goes out, so the catch can neither grow nor be sent a second
    // time.
    stage_ = Stage::Waiting;
    stopAllActions();
    runAnimation("Award");
    const std::weak_ptr<ThiefEventOccur> weak = std::static_pointer_cast<ThiefEventOccur>(shared_from_this());
    triggerEvent(5, 0, catch_, [weak](const Json& reply) {
        if (const auto self = weak.lock()) self->onPrize(reply);
    });
}

void ThiefEventOccur::buyAll() {
    if (stage_ != Stage::Opening && stage_ != Stage::Playing) return;
    const std::weak_ptr<ThiefEventOccur> weak = std::static_pointer_cast<ThiefEventOccur>(shared_from_this());
    PropsMiss::gold(configNumber("INSTANCE_THIEF_MONEY").value_or(0), [weak] {
        const auto self = weak.lock();
        // The stage is checked again because the round is not paused while the purchase is open:
        // time may have run out and the catch already been sent.
        if (!self || (self->stage_ != Stage::Opening && self->stage_ != Stage::Playing)) return;
        // No tick nor hit from here: the window asks for one prize only.
        self->stage_ = Stage::Waiting;
        self->bought_ = true;
        self->stopAllActions();
        self->runAnimation("Award");
        // Here -1 marks the bought prize and the catch is sent as 0, where tick() sends 0 and the
        // real catch.
        self->triggerEvent(5, -1, 0, [weak](const Json& reply) {
            if (const auto me = weak.lock()) me->onPrize(reply);
        });
    });
}

void ThiefEventOccur::onPrize(const Json& reply) {
    stage_ = Stage::Result;
    runAnimation("Award");
    if (thief_) {
        thief_->removeFromParent();
        thief_.reset();
    }
    // The delayed light below is set up after this stop, so the stop cannot cancel it.
    stopAllActions();
    setShown("get_silver", true);
    const auto prize = firstItem(reply.value("award", Json()));
    const double count = prize ? prize->value("count", Json(0)).get<double>() : 0;
    // Held to 1, so a prize above the maximum cannot overfill the bar. A reply without an item
    // counts as 0.
    const double fraction = max_ > 0 ? std::min(count / max_, 1.0) : 0;
    setText("silver", numberText(count));
    place("get_silver", "height", fraction);
    if (bar_) bar_->runAction(platform::ProgressTo::create(1, fraction * 100));
    // The light waits 1 second, the time the bar takes to reach the top.
    if (max_ > 0 && count >= max_) {
        const std::weak_ptr<ThiefEventOccur> weak = std::static_pointer_cast<ThiefEventOccur>(shared_from_this());
        NodeExt(shared_from_this())
            .performWithDelay(
                [weak] {
                    if (const auto self = weak.lock()) self->setShown("light_sp", true);
                },
                1);
    }
    // Only a purchase leaves the face short of the prize; in a played round the hits have already
    // moved it.
    if (bought_) climbFaces();
}

// Builds one sequence that lifts the face from the current catch to the top, changing its picture
// at each mark on the way. Bought before any hit with a maximum of 36000, it moves 0.25 seconds,
// changes, moves 0.25, changes, then moves 0.5. From a catch of 9000 the first mark is skipped.
void ThiefEventOccur::climbFaces() {
    const auto face = getNode("face_sp");
    const auto box = getNode("face_box");
    if (!face || !box || max_ <= 0) return;
    const double H = box->getContentSize().height;
    double from = std::clamp(catch_ / max_, 0.0, 1.0);
    std::vector<platform::FiniteTimeActionPtr> steps;
    const std::weak_ptr<ThiefEventOccur> weak = std::static_pointer_cast<ThiefEventOccur>(shared_from_this());
    const double x = face->getPositionX();
    const auto leg = [&](double to) {
        // The duration equals the fraction travelled, so the speed is constant and a full climb
        // takes 1 second.
        if (to > from) steps.push_back(platform::MoveTo::create(to - from, {x, H * to}));
        from = std::max(from, to);
    };
    const auto mark = [&](double at, const char* image, const char* hidden) {
        if (at <= from || at >= 1) return;
        leg(at);
        // This step runs after the function has returned, so it captures by value and holds the
        // window weakly; the two names point to constant strings.
        steps.push_back(platform::CallFunc::create([weak, image, hidden] {
            if (const auto self = weak.lock()) {
                setFace(*self, image);
                self->setShown(hidden, false);
            }
        }));
    };
    mark(kFirstMark / max_, kFirstFace, "face_2");
    mark(kSecondMark / max_, kSecondFace, "face_3");
    leg(1);
    if (!steps.empty()) face->runAction(platform::Sequence::create(std::move(steps)));
}

void ThiefEventOccur::confirmLeave() {
    // Stops tick() from charging time. When the player stays, lastTick_ is moved to now before the
    // countdown goes on.
    paused_ = true;
    const std::weak_ptr<ThiefEventOccur> weak = std::static_pointer_cast<ThiefEventOccur>(shared_from_this());
    confirmQuit([weak] {
        if (const auto self = weak.lock()) {
            self->paused_ = false;
            self->lastTick_ = wallSeconds();
        }
    });
}

}  // namespace qz
