/*
 * Turns raw touch callbacks into taps, holds and repeating presses on a node. Each builder checks
 * its arguments, fills a listener with lambdas, attaches it and returns it. The lambdas hold the
 * node weakly and lock it on every touch, so a listener does not keep its node alive. Within one
 * gesture they share a small heap record: the followed touch id or the running timer. Across
 * gestures they share the node's start point and moved flag, so a move that cancels one gesture
 * can also silence another on the same node.
 */
#include "lib/Gestures.h"

#include <optional>

#include "lib/Utils.h"
#include "platform/scene/Director.h"
#include "platform/touch/EventDispatcher.h"
#include "platform/touch/Touch.h"

namespace qz::gestures {

namespace {

using platform::Event;
using platform::Touch;

platform::EventDispatcher& dispatcher() {
    return platform::Director::shared().eventDispatcher();
}

void attach(const platform::TouchListenerPtr& listener, platform::Node& node) {
    dispatcher().addEventListenerWithSceneGraphPriority(listener, &node);
}

// The limit is inclusive: from (100,100) to (103,104) is a distance of 5, which already meets a
// limit of 5. Without a start point the answer is false, so a gesture whose point was cleared no
// longer counts as moving.
bool movedFar(const NodeExtState& s, const platform::Vec2& p, double limit) {
    return s.startP && p.distance(*s.startP) >= limit;
}

// Does nothing when the action has already gone or the node is dead, so callers need not check
// first. The strong reference taken here keeps the action alive through the stop, after the record
// has been cleared.
void stopTimer(const platform::NodeHandle& node, std::weak_ptr<platform::Action>& timer) {
    platform::ActionPtr running = timer.lock();
    timer.reset();
    platform::NodePtr n = node.lock();
    if (running && n) n->stopAction(running);
}

// A press that begins on the node: it must fall inside the node's region. Keeps the start point,
// clears the node's moved flag and stops what an earlier press left running (a second finger
// restarts the wait). Null when the press is not the node's.
platform::NodePtr beginPress(const platform::NodeHandle& weak, Touch& touch,
                             std::weak_ptr<platform::Action>& running) {
    platform::NodePtr n = weak.lock();
    if (!n) return nullptr;
    NodeExt e(n);
    const platform::Vec2 p = touchInParent(*n, touch);
    // Tested before anything is written: a touch outside the region leaves the shared state and a
    // running timer as they were.
    if (!e.isInRegion(p)) return nullptr;
    NodeExtState& s = e.state();
    s.startP = p;
    s.isMove = false;
    stopTimer(weak, running);
    return n;
}

// Runs `action` unless the node is gone or its touch moved (for any gesture of the node).
std::function<void()> unlessMoved(const platform::NodeHandle& weak, std::function<void()> action) {
    return [weak, action = std::move(action)] {
        // The flag is read when the timer fires, not when the press begins, so later moves count.
        // The lock also keeps the node alive while the action runs.
        platform::NodePtr held = weak.lock();
        if (held && !NodeExt::state(*held).isMove) action();
    };
}

}  // namespace

// A node without a parent has no space to convert into, so the touch's own location is used as it
// is.
platform::Vec2 touchInParent(const platform::Node& node, const Touch& touch) {
    const platform::Node* parent = node.getParent();
    return parent ? parent->convertTouchToNodeSpace(touch) : touch.getLocation();
}

platform::TouchListenerPtr makeTap(const platform::NodePtr& node, TapAction action) {
    if (!node) throw Error("makeTap: no node");
    NodeExt ext(node);
    // Must come before the new listener is stored below, while the state still refers to the old
    // one.
    ext.removeTap();
    if (!action) action = TapAction(emptyfn);
    ext.state().tapCallback = action;

    auto listener = platform::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    platform::NodeHandle weak = node;
    listener->onTouchBegan = [weak](Touch& touch, Event&) {
        platform::NodePtr n = weak.lock();
        if (!n) return false;
        NodeExt e(n);
        return e.isInRegion(touchInParent(*n, touch)) && e.touchInScrollview(touch);
    };
    // The listener calls its own captured action; assigning another tapCallback to the state later
    // does not change what this one runs.
    listener->onTouchEnded = [weak, action](Touch& touch, Event&) {
        platform::NodePtr n = weak.lock();
        if (n && NodeExt(n).isInRegion(touchInParent(*n, touch))) action(&touch);
    };
    attach(listener, *node);
    ext.state().tapListener = listener;
    return listener;
}

platform::TouchListenerPtr listenTap(const platform::NodePtr& node, TapAction action) {
    if (!node) throw Error("listenTap: no node");
    NodeExt ext(node);
    if (!action) action = TapAction(emptyfn);
    ext.state().tapCallback = action;

    auto listener = platform::EventListenerTouchOneByOne::create();
    auto following = std::make_shared<std::optional<int>>();  // the one touch this listener follows
    platform::NodeHandle weak = node;
    listener->onTouchBegan = [weak, following](Touch& touch, Event&) {
        platform::NodePtr n = weak.lock();
        // While one touch is followed, a second finger is refused, so it cannot overwrite the
        // start point or clear the moved flag.
        if (!n || following->has_value()) return false;
        NodeExt e(n);
        const platform::Vec2 p = touchInParent(*n, touch);
        if (!e.isInRegion(p) || !e.touchInScrollview(touch)) return false;
        *following = touch.getId();
        NodeExtState& s = e.state();
        s.startP = p;
        s.isMove = false;
        return true;
    };
    listener->onTouchMoved = [weak, following](Touch& touch, Event&) {
        platform::NodePtr n = weak.lock();
        // An empty optional differs from every id, 0 included, so nothing passes here unless a
        // touch is being followed.
        if (!n || *following != touch.getId()) return;
        NodeExtState& s = NodeExt::state(*n);
        if (s.isMove) return;
        if (movedFar(s, touchInParent(*n, touch), kTapMoveLimit)) {
            s.isMove = true;
            s.startP.reset();
        }
    };
    listener->onTouchEnded = [weak, following, action](Touch& touch, Event&) {
        if (*following != touch.getId()) return;
        // Released before the early returns below; otherwise a moved touch would leave the
        // listener refusing every later press.
        following->reset();
        platform::NodePtr n = weak.lock();
        if (!n) return;
        NodeExt e(n);
        NodeExtState& s = e.state();
        if (s.isMove) return;
        s.startP.reset();
        if (e.isInRegion(touchInParent(*n, touch))) action(&touch);
    };
    // Only the id is released and no tap runs. The start point and flag may stay stale, since the
    // next accepted press sets both.
    listener->onTouchCancelled = [following](Touch& touch, Event&) {
        if (*following == touch.getId()) following->reset();
    };
    attach(listener, *node);
    ext.state().tapListener = listener;
    return listener;
}

platform::TouchListenerPtr listenHoldTap(const platform::NodePtr& node, std::function<void()> hold,
                                         std::function<void()> release) {
    if (!node) throw Error("listenHoldTap: no node");
    if (!hold || !release) throw Error("listenHoldTap: both the hold and the release actions are required");
    NodeExt::state(*node);

    auto listener = platform::EventListenerTouchOneByOne::create();
    // The pending delay; weak, since the delay's own callback reaches this record.
    auto pending = std::make_shared<std::weak_ptr<platform::Action>>();
    platform::NodeHandle weak = node;
    listener->onTouchBegan = [weak, pending, hold](Touch& touch, Event&) {
        platform::NodePtr n = beginPress(weak, touch, *pending);
        if (!n) return false;
        *pending = NodeExt(n).performWithDelay(unlessMoved(weak, hold), kHoldDelay);
        return true;
    };
    listener->onTouchMoved = [weak, pending, release](Touch& touch, Event&) {
        platform::NodePtr n = weak.lock();
        if (!n) return;
        NodeExt e(n);
        NodeExtState& s = e.state();
        // Once the flag is set, further moves are ignored, so leaving the node calls release once
        // rather than on every move outside it.
        if (s.isMove) return;
        if (!e.isInRegion(touchInParent(*n, touch))) {
            stopTimer(weak, *pending);
            release();
            // The state is looked up again because release may have run any code. The flag is set
            // only after it returns.
            NodeExt::state(*n).isMove = true;
        }
    };
    // Does not look at the moved flag, which is why release runs here even after the touch has
    // left the node.
    auto finish = [weak, pending, release](Touch&, Event&) {
        stopTimer(weak, *pending);
        release();
    };
    listener->onTouchEnded = finish;
    // A cancelled touch ends the hold as a lifted one does: the hold never fires afterwards.
    listener->onTouchCancelled = finish;
    attach(listener, *node);
    return listener;
}

platform::TouchListenerPtr makeLongTap(const platform::NodePtr& node, std::function<void()> repeat,
                                       std::function<void()> end, std::function<bool()> cancel) {
    if (!node) throw Error("makeLongTap: no node");
    if (!repeat) throw Error("makeLongTap: the repeat action is required");
    if (!end) end = [] {};
    if (!cancel) cancel = [] { return true; };
    NodeExt::state(*node);

    auto listener = platform::EventListenerTouchOneByOne::create();
    auto timer = std::make_shared<std::weak_ptr<platform::Action>>();
    platform::NodeHandle weak = node;
    listener->onTouchBegan = [weak, timer, repeat](Touch& touch, Event&) {
        platform::NodePtr n = beginPress(weak, touch, *timer);  // never two repetitions at once
        if (!n) return false;
        *timer = NodeExt(n).schedule(unlessMoved(weak, repeat), kLongTapInterval);
        return true;
    };
    listener->onTouchMoved = [weak, timer, cancel](Touch& touch, Event&) {
        platform::NodePtr n = weak.lock();
        if (!n) return;
        NodeExtState& s = NodeExt::state(*n);
        if (s.isMove || !movedFar(s, touchInParent(*n, touch), kLongTapMoveLimit)) return;
        // Asked on each move at or past the limit until it says yes. With a start at x = 0, a move
        // to 20 asks; after a no, the start point stays, so a move to 21 asks again. A yes sets
        // the flag, which also keeps the end action from running when the touch lifts.
        const bool stop = cancel();
        NodeExtState& after = NodeExt::state(*n);  // the test may have run any code
        after.isMove = stop;
        if (stop) {
            after.startP.reset();
            stopTimer(weak, *timer);
        }
    };
    listener->onTouchEnded = [weak, timer, end](Touch&, Event&) {
        // The repetition stops with the touch, even when another gesture set the moved flag.
        stopTimer(weak, *timer);
        platform::NodePtr n = weak.lock();
        if (!n) return;
        NodeExtState& s = NodeExt::state(*n);
        if (s.isMove) return;
        s.startP.reset();
        end();
    };
    // A cancelled touch stops the repetition without the end action.
    listener->onTouchCancelled = [weak, timer](Touch&, Event&) {
        stopTimer(weak, *timer);
        if (platform::NodePtr n = weak.lock()) NodeExt::state(*n).startP.reset();
    };
    attach(listener, *node);
    return listener;
}

}  // namespace qz::gestures
