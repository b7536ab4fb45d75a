/*
 * Keeps the registered listeners and passes touches and custom events to them in priority order.
 * Every listener sits in one flat list, and those tied to a node also in a per-node list, so
 * adding and removing must keep the two in step with the listener's registered flag. A dispatch
 * takes a sorted snapshot, then checks each listener again just before its call, since handlers
 * may remove listeners or nodes. Touches go through a queue that is drained only when no dispatch
 * is running, so one touch is finished before the next begins.
 */
#include "platform/touch/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "platform/ErrorGuard.h"
#include "platform/scene/Director.h"
#include "platform/scene/Node.h"
#include "platform/scene/SceneError.h"

namespace platform {

// Shared last step of both ways to register. The rising order number breaks ties between equal
// fixed priorities, so the caller must have set the node or priority fields and checked for a
// double registration first.
void EventDispatcher::registerListener(const EventListenerPtr& listener) {
    listener->registered_ = true;
    listener->order_ = nextOrder_++;
    listeners_.push_back(listener);
}

void EventDispatcher::addToNode(const EventListenerPtr& listener, Node* node, bool inFront) {
    if (!listener || !node) throw SceneError("addEventListenerWithSceneGraphPriority: the listener or node is null");
    if (listener->registered_) throw SceneError("addEventListener: the listener is already registered");
    listener->node_ = node->weak_from_this();
    // The raw pointer stays set after the node is freed. It is the map key, and it tells a
    // listener whose node is gone from a fixed-priority one, which the expired weak pointer alone
    // could not.
    listener->nodeKey_ = node;
    listener->fixedPriority_ = 0;
    listener->inFront_ = inFront;
    registerListener(listener);
    auto& own = byNode_[node];
    // Front listeners stay ahead of the others: a new one goes after the last of them.
    const auto firstBehind =
        inFront ? std::find_if(own.begin(), own.end(), [](const EventListenerPtr& l) { return !l->inFront_; })
                : own.end();
    // With one front listener F1 and one ordinary B1 present, a new front listener F2 gives F1,
    // F2, B1, while a new ordinary one goes to the end.
    own.insert(firstBehind, listener);
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(const EventListenerPtr& listener, Node* node) {
    addToNode(listener, node, false);
}

void EventDispatcher::addEventListenerInFront(const EventListenerPtr& listener, Node* node) {
    addToNode(listener, node, true);
}

void EventDispatcher::addEventListenerWithFixedPriority(const EventListenerPtr& listener, int fixedPriority) {
    if (!listener) throw SceneError("addEventListenerWithFixedPriority: the listener is null");
    if (fixedPriority == 0) throw SceneError("addEventListenerWithFixedPriority: priority 0 is the scene graph's");
    if (listener->registered_) throw SceneError("addEventListener: the listener is already registered");
    listener->node_.reset();
    listener->nodeKey_ = nullptr;
    listener->inFront_ = false;
    listener->fixedPriority_ = fixedPriority;
    registerListener(listener);
}

CustomListenerPtr EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                          EventListenerCustom::Callback callback) {
    auto listener = EventListenerCustom::create(eventName, std::move(callback));
    // Priority 1 puts the listener after the fixed listeners with negative priority and after the
    // scene-graph ones.
    addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

void EventDispatcher::removeEventListener(const EventListenerPtr& listener) {
    if (!listener || !listener->registered_) return;
    listener->registered_ = false;
    std::erase(listeners_, listener);
    if (listener->nodeKey_) {
        const auto found = byNode_.find(listener->nodeKey_);
        if (found != byNode_.end()) {
            std::erase(found->second, listener);
            // An empty list must not stay behind: hasListenersForTarget only looks for the key,
            // and sorting skips the scene walk when the map is empty.
            if (found->second.empty()) byNode_.erase(found);
        }
    }
}

void EventDispatcher::removeEventListenersForTarget(const Node* node, bool recursive) {
    if (!node) return;
    const auto found = byNode_.find(node);
    if (found != byNode_.end()) {
        // The list is moved out before its map entry is erased, so the listeners can still be
        // walked and unregistered afterwards.
        const auto listeners = std::move(found->second);
        byNode_.erase(found);
        for (const auto& listener : listeners) {
            listener->registered_ = false;
            std::erase(listeners_, listener);
        }
    }
    // Children are visited even when the node itself had no listeners.
    if (recursive) {
        for (const NodePtr& child : node->getChildren()) removeEventListenersForTarget(child.get(), true);
    }
}

void EventDispatcher::removeCustomEventListeners(const std::string& eventName) {
    // Iterates over a copy, because removeEventListener erases from the member list and would
    // invalidate the loop's iterators.
    const auto listeners = listeners_;
    for (const auto& listener : listeners) {
        if (listener->getType() == EventListener::Type::Custom &&
            static_cast<const EventListenerCustom&>(*listener).getEventName() == eventName) {
            removeEventListener(listener);
        }
    }
}

void EventDispatcher::removeAllEventListeners() {
    // Flags are cleared before the lists, so a dispatch under way skips these listeners in its
    // snapshot and they can be registered again.
    for (const auto& listener : listeners_) listener->registered_ = false;
    listeners_.clear();
    byNode_.clear();
}

bool EventDispatcher::hasListenersForTarget(const Node* node) const {
    return byNode_.count(node) != 0;
}

// Builds the call order for one event type: negative fixed priorities, then scene-graph listeners
// from front to back, then positive ones. Priorities 3, -5 and 1 come out as -5, the scene graph,
// 1, 3. Without a running scene the middle part is left out.
std::vector<EventListenerPtr> EventDispatcher::sortedListeners(EventListener::Type type) {
    std::vector<EventListenerPtr> fixedBefore;
    std::vector<EventListenerPtr> fixedAfter;
    for (const auto& listener : listeners_) {
        if (listener->getType() != type || listener->nodeKey_) continue;
        (listener->fixedPriority_ < 0 ? fixedBefore : fixedAfter).push_back(listener);
    }
    auto byPriority = [](const EventListenerPtr& a, const EventListenerPtr& b) {
        return a->fixedPriority_ != b->fixedPriority_ ? a->fixedPriority_ < b->fixedPriority_ : a->order_ < b->order_;
    };
    std::sort(fixedBefore.begin(), fixedBefore.end(), byPriority);
    std::sort(fixedAfter.begin(), fixedAfter.end(), byPriority);

    std::vector<EventListenerPtr> sorted = std::move(fixedBefore);
    Scene* scene = Director::shared().getRunningScene();
    if (scene && !byNode_.empty()) {
        // Front to back: the reverse of the draw order of the running scene.
        if (scene != drawOrderScene_ || Node::treeVersion() != drawOrderVersion_) {
            drawOrder_.clear();
            scene->collectInDrawOrder(drawOrder_);
            drawOrderScene_ = scene;
            drawOrderVersion_ = Node::treeVersion();
        }
        const std::vector<Node*>& drawOrder = drawOrder_;
        for (auto it = drawOrder.rbegin(); it != drawOrder.rend(); ++it) {
            const auto found = byNode_.find(*it);
            // Nodes that are not running are passed over here, and the dispatch loops check again
            // because a handler may stop a node later.
            if (found == byNode_.end() || !(*it)->isRunning()) continue;
            for (const auto& listener : found->second) {
                if (listener->getType() == type) sorted.push_back(listener);
            }
        }
    }
    sorted.insert(sorted.end(), fixedAfter.begin(), fixedAfter.end());
    return sorted;
}

void EventDispatcher::dispatchTouch(TouchPhase phase, const Touch& touch) {
    // Even an idle dispatcher queues first, so every touch is delivered in arrival order. An Ended
    // sent from inside a Began handler waits until that Began has been through its listeners.
    queued_.emplace_back(phase, touch);
    if (!dispatching_) drainQueue();  // else delivered when the dispatch under way ends
}

void EventDispatcher::drainQueue() {
    while (!queued_.empty()) {
        // The entry is copied out and popped before delivery, since handlers may append to the
        // queue; this loop then picks up what they added.
        auto [phase, touch] = queued_.front();
        queued_.pop_front();
        deliverTouch(phase, touch);
    }
}

void EventDispatcher::deliverTouch(TouchPhase phase, Touch& touch) {
    // Checked at delivery, not when queued: a touch that waited while the dispatcher was disabled
    // is dropped.
    if (!enabled_) return;
    ++dispatching_;
    // The snapshot's shared pointers keep each listener alive through the loop even if a handler
    // removes it.
    const auto listeners = sortedListeners(EventListener::Type::TouchOneByOne);
    Event event(Event::Type::Touch);
    for (const auto& base : listeners) {
        if (!base->registered_) continue;  // removed by an earlier handler
        auto& listener = static_cast<EventListenerTouchOneByOne&>(*base);
        // The node stays alive until its handler returns, even if the handler removes it.
        const NodePtr node = listener.node_.lock();
        if (listener.nodeKey_ && (!node || !node->isRunning())) continue;
        event.setCurrentTarget(node.get());
        bool claimed = false;
        if (phase == TouchPhase::Began) {
            if (!listener.enabled_ || !listener.onTouchBegan) continue;
            // Stays false if the handler throws, so the guard leaves the touch unclaimed.
            bool answer = false;
            guard("touch", [&] { answer = listener.onTouchBegan(touch, event); });
            // A handler that removed its own listener gets no claim recorded, though its true
            // answer still counts for swallowing below.
            if (answer && listener.registered_) listener.claimed_.insert(touch.getId());
            claimed = answer;
        } else {
            if (!listener.claimed_.count(touch.getId())) continue;
            // Ended and Cancelled release the claim before the handler runs, so it is gone even if
            // the handler throws or the listener is disabled.
            if (phase != TouchPhase::Moved) listener.claimed_.erase(touch.getId());
            claimed = true;
            const auto& handler = phase == TouchPhase::Moved   ? listener.onTouchMoved
                                  : phase == TouchPhase::Ended ? listener.onTouchEnded
                                                               : listener.onTouchCancelled;
            // A disabled listener that holds the claim is not called, but still swallows the touch
            // if set to.
            if (handler && listener.enabled_) {
                const auto call = handler;  // the handler may replace itself
                guard("touch", [&] { call(touch, event); });
            }
        }
        if (event.isStopped()) break;
        if (claimed && listener.swallow_) break;
    }
    --dispatching_;
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, const Json& data) {
    if (!enabled_) return;
    ++dispatching_;
    const auto listeners = sortedListeners(EventListener::Type::Custom);
    EventCustom event(eventName, data);
    for (const auto& base : listeners) {
        if (!base->registered_ || !base->enabled_) continue;
        auto& listener = static_cast<EventListenerCustom&>(*base);
        if (listener.name_ != eventName || !listener.callback_) continue;
        const NodePtr node = listener.node_.lock();
        if (listener.nodeKey_ && (!node || !node->isRunning())) continue;
        event.setCurrentTarget(node.get());
        const auto call = listener.callback_;
        guard("custom event", [&] { call(event); });
        if (event.isStopped()) break;
    }
    --dispatching_;
    // Touches injected from a custom listener wait for the end of its dispatch.
    if (!dispatching_) drainQueue();
}

}  // namespace platform
