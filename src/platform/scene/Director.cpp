/*
 * Drives each frame and keeps the scene stack. The scene calls only record a request in pending_
 * and next_, so a later request in the same frame overwrites an earlier one, and applyPending
 * carries out the last. mainLoop updates the scheduler, applies the request and then draws, so a
 * change asked for during the update is already drawn in that frame. The resolution setters
 * recompute winSize_, on which the frame scale and both coordinate conversions rest.
 */
#include "platform/scene/Director.h"

#include <cmath>

#include "platform/Scheduler.h"
#include "platform/VirtualClock.h"
#include "platform/actions/ActionManager.h"
#include "platform/scene/AnimationCache.h"
#include "platform/scene/NullRenderer.h"
#include "platform/scene/SceneError.h"
#include "platform/scene/SpriteFrameCache.h"
#include "platform/scene/TextureCache.h"
#include "platform/skeleton/SkeletonFactory.h"
#include "platform/skeleton/WorldClock.h"
#include "platform/touch/EventDispatcher.h"

namespace platform {

Director& Director::shared() {
    static Director director;
    return director;
}

Director::Director()
    : renderer_(std::make_unique<NullRenderer>()),
      actions_(std::make_unique<ActionManager>()),
      events_(std::make_unique<EventDispatcher>()) {
    updateWinSize();
}

Director::~Director() {
    // The scenes go first, while the action manager and the dispatcher they report to still live.
    next_.reset();
    running_.reset();
    stack_.clear();
}

// --- scenes -------------------------------------------------------------------------------------

void Director::runWithScene(const ScenePtr& scene) {
    if (!scene) throw SceneError("runWithScene: the scene is null");
    if (running_) throw SceneError("runWithScene: a scene is already running; use replaceScene");
    next_ = scene;
    pending_ = Pending::Replace;
}

void Director::replaceScene(const ScenePtr& scene) {
    if (!scene) throw SceneError("replaceScene: the scene is null");
    next_ = scene;
    pending_ = Pending::Replace;
}

void Director::pushScene(const ScenePtr& scene) {
    if (!scene) throw SceneError("pushScene: the scene is null");
    // With no scene to keep underneath, a push is a plain start; it also takes the place of a
    // first scene that is still waiting.
    if (!running_ && stack_.empty()) {
        next_ = scene;
        pending_ = Pending::Replace;
        return;
    }
    next_ = scene;
    pending_ = Pending::Push;
}

void Director::popScene() {
    // An empty stack with a request waiting goes on to the End branch below, which cancels that
    // first scene before it ever enters.
    if (stack_.empty() && pending_ == Pending::None) return;
    if (stack_.size() <= 1) {
        pending_ = Pending::End;
        next_.reset();
        return;
    }
    pending_ = Pending::Pop;
    next_.reset();
}

void Director::end() {
    pending_ = Pending::End;
    next_.reset();
}

void Director::exitScene(const ScenePtr& scene, bool cleanup) {
    if (!scene) return;
    // Scenes lower in the stack already exited when another was pushed over them, so at the end
    // they get only the cleanup and no second exit.
    if (scene->isRunning()) {
        scene->onExitTransitionStart();
        scene->onExit();
    }
    if (cleanup) scene->cleanup();
}

void Director::enterScene(const ScenePtr& scene) {
    running_ = scene;
    scene->onEnter();
    scene->onEnterTransitionFinish();
}

void Director::applyPending() {
    // Taken first: the notifications below may ask for the next change.
    const Pending pending = pending_;
    const ScenePtr next = std::move(next_);
    pending_ = Pending::None;
    next_.reset();
    // This copy keeps the outgoing scene alive through its exit and cleanup, after running_ and
    // the stack have let go of it.
    const ScenePtr old = running_;
    switch (pending) {
        case Pending::None:
            return;
        case Pending::Replace:
            // Only the top is swapped: replacing with C turns the stack [A, B] into [A, C], and a
            // later pop returns to A.
            if (!stack_.empty()) stack_.pop_back();
            stack_.push_back(next);
            running_.reset();
            exitScene(old, true);
            enterScene(next);
            break;
        case Pending::Push:
            stack_.push_back(next);
            running_.reset();
            exitScene(old, false);
            enterScene(next);
            break;
        case Pending::Pop: {
            if (!stack_.empty()) stack_.pop_back();
            running_.reset();
            exitScene(old, true);
            if (!stack_.empty()) enterScene(stack_.back());
            break;
        }
        case Pending::End: {
            // The stack is moved out first, so callbacks made during the teardown see an empty
            // one. The scenes then go from top to bottom.
            auto stack = std::move(stack_);
            stack_.clear();
            running_.reset();
            exitScene(old, true);
            for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
                // The running scene is also the top of the stack and has just been cleaned up, so
                // it is skipped.
                if (*it != old) exitScene(*it, true);
            }
            break;
        }
    }
}

// --- resolution ---------------------------------------------------------------------------------

void Director::setFrameSize(const Size& pixels) {
    if (!pixels.isFinite() || pixels.width <= 0 || pixels.height <= 0) {
        throw SceneError("setFrameSize: the frame size must be positive");
    }
    frameSize_ = pixels;
    updateWinSize();
}

void Director::setTablet(bool tablet) {
    tablet_ = tablet;
    updateWinSize();
}

// Must run after each change of frameSize_ or tablet_. Off a tablet, a 1920 by 1080 frame gives a
// width of 640 * 1920 / 1080, about 1137.8, by 640.
void Director::updateWinSize() {
    if (tablet_) {
        winSize_ = kTabletDesignSize;  // shown whole, letterboxed as needed
    } else {
        // Fixed height: the width follows the frame's aspect ratio.
        winSize_ = {kDesignSize.height * frameSize_.width / frameSize_.height, kDesignSize.height};
    }
}

Vec2 Director::getFrameScale() const {
    if (!tablet_) {
        const double s = frameSize_.height / winSize_.height;
        return {s, s};
    }
    // The smaller ratio makes both axes fit: a 2048 by 1536 tablet frame gives min(2, 2.4) = 2.
    const double s = std::min(frameSize_.width / winSize_.width, frameSize_.height / winSize_.height);
    return {s, s};
}

Vec2 Director::convertToGL(const Vec2& framePoint) const {
    const Vec2 scale = getFrameScale();
    // Letterbox margins of the show-whole policy.
    const double marginX = (frameSize_.width - winSize_.width * scale.x) / 2;
    const double marginY = (frameSize_.height - winSize_.height * scale.y) / 2;
    // With that 2048 by 1536 tablet frame the scale is 2 and marginY is (1536 - 1280) / 2 = 128,
    // so frame point (0, 128) becomes (0, 640), the top left of the design. Points in the margins
    // fall outside the design range and are not clamped.
    return {(framePoint.x - marginX) / scale.x, winSize_.height - (framePoint.y - marginY) / scale.y};
}

Vec2 Director::convertToUI(const Vec2& designPoint) const {
    const Vec2 scale = getFrameScale();
    const double marginX = (frameSize_.width - winSize_.width * scale.x) / 2;
    const double marginY = (frameSize_.height - winSize_.height * scale.y) / 2;
    return {designPoint.x * scale.x + marginX, (winSize_.height - designPoint.y) * scale.y + marginY};
}

void Director::setDisplayStats(bool on) {
    displayStats_ = on;
    renderer_->setDisplayStats(on);
}

// --- frames -------------------------------------------------------------------------------------

void Director::mainLoop(double dt) {
    deltaTime_ = dt;
    if (actions_->getNumberOfRunningActions() > 0) actions_->ensureScheduled();
    Scheduler::shared().update(dt);
    if (pending_ != Pending::None) applyPending();
    renderer_->beginFrame(winSize_);
    if (running_) {
        // Holds the scene for the length of the visit, even if running_ changes meanwhile.
        const ScenePtr scene = running_;
        scene->visit(*renderer_, AffineTransform::identity(), 255, Color3B::white());
    }
    renderer_->endFrame();
    ++frames_;
}

void Director::attachTo(VirtualClock& clock) {
    clock.setFrame([this](double dt) { mainLoop(dt); });
}

void Director::setRenderer(std::unique_ptr<Renderer> renderer) {
    renderer_ = renderer ? std::move(renderer) : std::make_unique<NullRenderer>();
    // The setting lives in the director, so a newly installed renderer has to be told of it.
    renderer_->setDisplayStats(displayStats_);
}

void Director::reset() {
    // Ending through applyPending lets the scenes exit and clean up while their actions, listeners
    // and cached assets are still there; those are dropped afterwards.
    pending_ = Pending::End;
    next_.reset();
    applyPending();
    stack_.clear();
    running_.reset();
    actions_->removeAllActions();
    events_->removeAllEventListeners();
    AnimationCache::shared().removeAll();
    SpriteFrameCache::shared().removeSpriteFrames();
    TextureCache::shared().removeAllTextures();
    SkeletonFactory::shared().clear();
    WorldClock::shared().reset();
    frameSize_ = {960, 640};
    tablet_ = false;
    updateWinSize();
    // Cleared before setRenderer, which passes the flag on to the new null renderer.
    displayStats_ = false;
    setRenderer(nullptr);
    frames_ = 0;
    deltaTime_ = 0;
}

}  // namespace platform
