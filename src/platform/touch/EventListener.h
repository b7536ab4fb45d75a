#pragma once

#include <cstdint>
#include <memory>

namespace platform {

class Node;

// The base of the listeners of the event dispatcher. A listener is registered once, either with
// scene-graph priority (tied to a node: it is called in the node's front-to-back draw order, only
// while the node is running, and goes with the node's cleanup) or with a fixed priority (lower
// numbers first; negative ones before every scene-graph listener, positive ones after).
class EventListener : public std::enable_shared_from_this<EventListener> {
public:
    enum class Type { TouchOneByOne, Custom };

    virtual ~EventListener() = default;
    Type getType() const { return type_; }

    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    bool isRegistered() const { return registered_; }
    // The node of a scene-graph listener (null when freed or fixed-priority).
    std::shared_ptr<Node> getNode() const { return node_.lock(); }
    Node* getNodeKey() const { return nodeKey_; }
    int getFixedPriority() const { return fixedPriority_; }
    // Registered with addEventListenerInFront: ahead of its node's other listeners.
    bool isInFront() const { return inFront_; }

protected:
    explicit EventListener(Type type) : type_(type) {}

private:
    friend class EventDispatcher;
    Type type_;
    bool enabled_ = true;
    bool registered_ = false;
    std::weak_ptr<Node> node_;
    Node* nodeKey_ = nullptr;
    int fixedPriority_ = 0;
    bool inFront_ = false;
    std::uint64_t order_ = 0;
};

using EventListenerPtr = std::shared_ptr<EventListener>;

}  // namespace platform
