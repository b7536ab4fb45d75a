#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Json.h"
#include "platform/touch/EventListenerCustom.h"
#include "platform/touch/EventListenerTouchOneByOne.h"

namespace platform {

class Node;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// Hands touches and custom events to the listeners. Scene-graph listeners are ordered front to
// back by the draw order of the running scene (a node drawn later is in front: children with a
// non-negative z before their parent); several listeners of one node keep the order they were
// added in. A dispatch walks the list it started with: a listener removed meanwhile is skipped,
// one added meanwhile waits for the next event. A touch dispatched while another is being
// dispatched is queued and delivered right after it.
class EventDispatcher {
public:
    EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Throws SceneError for a null listener or node, or a listener that is already registered.
    void addEventListenerWithSceneGraphPriority(const EventListenerPtr& listener, Node* node);
    // Scene-graph priority, but ahead of the node's other listeners, those it gets later included
    // (among such listeners of one node, the order they were added in).
    void addEventListenerInFront(const EventListenerPtr& listener, Node* node);
    // Priority 0 is the scene graph's and throws SceneError.
    void addEventListenerWithFixedPriority(const EventListenerPtr& listener, int fixedPriority);
    // A custom listener with fixed priority 1.
    CustomListenerPtr addCustomEventListener(const std::string& eventName, EventListenerCustom::Callback callback);

    void removeEventListener(const EventListenerPtr& listener);
    void removeEventListenersForTarget(const Node* node, bool recursive = false);
    void removeCustomEventListeners(const std::string& eventName);
    void removeAllEventListeners();
    bool hasListenersForTarget(const Node* node) const;
    std::size_t listenerCount() const { return listeners_.size(); }

    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // Delivers (or queues, when called from inside a dispatch) one touch event. `touch` carries
    // the new location.
    void dispatchTouch(TouchPhase phase, const Touch& touch);
    void dispatchCustomEvent(const std::string& eventName, const Json& data = {});

private:
    void deliverTouch(TouchPhase phase, Touch& touch);
    void drainQueue();
    std::vector<EventListenerPtr> sortedListeners(EventListener::Type type);
    void registerListener(const EventListenerPtr& listener);
    void addToNode(const EventListenerPtr& listener, Node* node, bool inFront);

    std::vector<EventListenerPtr> listeners_;
    std::unordered_map<const Node*, std::vector<EventListenerPtr>> byNode_;
    std::deque<std::pair<TouchPhase, Touch>> queued_;
    // The running scene's draw order, kept until the tree changes or a node is freed.
    std::vector<Node*> drawOrder_;
    const Node* drawOrderScene_ = nullptr;
    std::uint64_t drawOrderVersion_ = 0;
    std::uint64_t nextOrder_ = 1;
    int dispatching_ = 0;
    bool enabled_ = true;
};

}  // namespace platform
