#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Json.h"
#include "platform/Scheduler.h"
#include "platform/scene/Color.h"
#include "platform/scene/Geometry.h"
#include "platform/scene/NodeExtension.h"

namespace platform {

class Action;
class Node;
class Renderer;
class Touch;

using NodePtr = std::shared_ptr<Node>;
using NodeHandle = std::weak_ptr<Node>;  // what outlives a node safely
using ActionPtr = std::shared_ptr<Action>;

// The five lifecycle notifications, in the order a node's life delivers them.
enum class NodeEvent { Enter, EnterTransitionFinish, ExitTransitionStart, Exit, Cleanup };
// "enter", "enterTransitionFinish", "exitTransitionStart", "exit", "cleanup".
const char* nodeEventName(NodeEvent event);

// True once the node behind the handle has been freed (or the handle never held one).
inline bool isNull(const NodeHandle& handle) {
    return handle.expired();
}

// The base of everything in the scene graph. Nodes are made by their create functions and held by
// shared_ptr: a parent owns its children, the parent pointer does not own. A node takes part in
// the frame (actions, timers, touches) only while it is running, i.e. inside the running scene.
class Node : public std::enable_shared_from_this<Node> {
public:
    static constexpr int INVALID_TAG = -1;
    using NodeEventHandler = std::function<void(Node& node, NodeEvent event)>;

    static std::shared_ptr<Node> create();
    // Makes any node kind the way create functions do (the object is always shared-owned).
    template <class T, class... Args>
    static std::shared_ptr<T> make(Args&&... args) {
        return std::make_shared<T>(std::forward<Args>(args)...);
    }

    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // The exact kind of the node ("Node", "Sprite", "ScrollView", ...); every kind overrides it, so
    // an exact-kind check never matches a derived kind.
    virtual const char* kindName() const { return "Node"; }

    // --- tree ---------------------------------------------------------------------------------
    // Adding a null node, a node that has a parent, the node itself or one of its ancestors throws
    // SceneError and leaves both trees as they were. Without a z order the child keeps its own.
    void addChild(const NodePtr& child);
    void addChild(const NodePtr& child, int localZOrder);
    void addChild(const NodePtr& child, int localZOrder, int tag);
    void addChild(const NodePtr& child, int localZOrder, const std::string& name);
    // Removing a node that is not a child logs a miss and changes nothing.
    void removeChild(Node* child, bool cleanup = true);
    void removeChild(const NodePtr& child, bool cleanup = true) { removeChild(child.get(), cleanup); }
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);

    Node* getParent() const { return parent_; }
    // Ordered by local z order, then by the order they were added (or last re-ordered).
    const std::vector<NodePtr>& getChildren() const;
    std::size_t getChildrenCount() const { return children_.size() - holes_; }
    // The first child with that tag or name (direct children only), or null.
    NodePtr getChildByTag(int tag) const;
    NodePtr getChildByName(const std::string& name) const;
    template <class T>
    std::shared_ptr<T> getChildByName(const std::string& name) const {
        return std::dynamic_pointer_cast<T>(getChildByName(name));
    }

    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    const std::string& getName() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    int getLocalZOrder() const { return localZOrder_; }
    // Also moves the node behind its same-z siblings, as a re-add would.
    void setLocalZOrder(int z);
    void reorderChild(const NodePtr& child, int z);

    NodeHandle handle() { return weak_from_this(); }
    // Ends at the topmost ancestor (the scene for a node on the stage).
    Node* getRoot();
    bool isAncestorOf(const Node* node) const;

    // --- geometry -----------------------------------------------------------------------------
    // Non-finite values (NaN, infinity) throw SceneError for every setter below.
    void setPosition(const Vec2& position);
    void setPosition(double x, double y) { setPosition(Vec2(x, y)); }
    void setPositionX(double x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(double y) { setPosition(Vec2(position_.x, y)); }
    const Vec2& getPosition() const { return position_; }
    double getPositionX() const { return position_.x; }
    double getPositionY() const { return position_.y; }

    // Fractions of the content size; values outside 0..1 are allowed, non-finite ones are not.
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return anchor_; }
    Vec2 getAnchorPointInPoints() const { return {anchor_.x * contentSize_.width, anchor_.y * contentSize_.height}; }
    // When ignored, the position places the node's lower left corner (layers and scenes).
    void ignoreAnchorPointForPosition(bool ignore) { ignoreAnchor_ = ignore; }
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }

    // Negative sides throw as well.
    virtual void setContentSize(const Size& size);
    void setContentSize(double w, double h) { setContentSize(Size(w, h)); }
    // A scroll view answers with its container's size (its own is the view size).
    virtual const Size& getContentSize() const { return contentSize_; }

    void setScale(double s) { setScaleX(s), setScaleY(s); }
    void setScale(double sx, double sy) { setScaleX(sx), setScaleY(sy); }
    void setScaleX(double sx);
    void setScaleY(double sy);
    double getScale() const { return scaleX_; }  // the x scale, as for a uniform scale
    double getScaleX() const { return scaleX_; }
    double getScaleY() const { return scaleY_; }
    // Degrees, clockwise.
    void setRotation(double degrees);
    double getRotation() const { return rotation_; }

    virtual void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }

    // Opacity and colour. A node with cascading on passes its displayed value on: each child's
    // displayed value is then its own times the parent's displayed one / 255 (per colour channel).
    virtual void setOpacity(std::uint8_t opacity) { opacity_ = opacity; }
    std::uint8_t getOpacity() const { return opacity_; }
    std::uint8_t getDisplayedOpacity() const;
    void setCascadeOpacityEnabled(bool on) { cascadeOpacity_ = on; }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    virtual void setColor(const Color3B& color) { color_ = color; }
    const Color3B& getColor() const { return color_; }
    Color3B getDisplayedColor() const;
    // Drawn through the grey filter, with its children.
    void setGrey(bool on) { grey_ = on; }
    bool isGrey() const { return grey_; }
    // Drawn through the grey filter, itself only (its children keep their own look).
    void setGreyAlone(bool on) { greyAlone_ = on; }
    bool isGreyAlone() const { return greyAlone_; }
    void setCascadeColorEnabled(bool on) { cascadeColor_ = on; }
    bool isCascadeColorEnabled() const { return cascadeColor_; }

    // The content rectangle in the parent's space (the box around it when rotated).
    Rect getBoundingBox() const;
    AffineTransform getNodeToParentTransform() const;
    AffineTransform getParentToNodeTransform() const { return getNodeToParentTransform().inverted(); }
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const { return getNodeToWorldTransform().inverted(); }
    // Node space has its origin at the lower left corner of the content; the AR forms measure
    // from the anchor point instead.
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(const Touch& touch) const;
    Vec2 convertTouchToNodeSpaceAR(const Touch& touch) const;

    // --- lifecycle ----------------------------------------------------------------------------
    // Each notification runs on the node first (its handler included), then on its children in
    // order. An override calls the base version.
    virtual void onEnter();
    virtual void onEnterTransitionFinish();
    virtual void onExitTransitionStart();
    virtual void onExit();
    // Stops actions and timers and drops the node's event listeners, then cleans the children.
    virtual void cleanup();
    bool isRunning() const { return running_; }

    // The one node-event handler, called with each of the five notifications as it reaches this
    // node. Setting one replaces the earlier; an empty function clears it.
    void setNodeEventHandler(NodeEventHandler handler) { nodeEventHandler_ = std::move(handler); }
    bool hasNodeEventHandler() const { return static_cast<bool>(nodeEventHandler_); }

    // --- pause, actions, timers ---------------------------------------------------------------
    // Pauses the node's actions and timers (touches still reach it). A node outside the running
    // scene is paused as well, whatever this flag says.
    void pause();
    void resume();
    bool isPaused() const { return userPaused_; }

    // Starts the action on this node; returns it. Throws SceneError for a null action.
    ActionPtr runAction(const ActionPtr& action);
    void stopAllActions();
    void stopAction(const ActionPtr& action);
    void stopActionByTag(int tag);
    ActionPtr getActionByTag(int tag) const;
    std::size_t getNumberOfRunningActions() const;

    // Timers on scheduler time owned by the node: they pause with it and stop at its cleanup.
    ScheduleId schedule(Scheduler::Callback callback, double interval = 0);
    ScheduleId scheduleOnce(Scheduler::Callback callback, double delay);
    void unschedule(ScheduleId id);
    void unscheduleAllCallbacks();
    // Calls update(dt) every frame.
    void scheduleUpdate(int priority = 0);
    void unscheduleUpdate();
    virtual void update(double dt) { (void)dt; }

    // --- app fields ---------------------------------------------------------------------------
    // A record of fields that lives as long as the node (null until first written).
    Json& fields() { return fields_; }
    const Json& fields() const { return fields_; }
    // The one extension slot: owned by the node, freed with it (null until set).
    NodeExtension* getExtension() const { return extension_.get(); }
    void setExtension(std::unique_ptr<NodeExtension> extension) { extension_ = std::move(extension); }

    // --- drawing ------------------------------------------------------------------------------
    // Draws the subtree: children with negative z first, then the node, then the others. An
    // invisible node draws nothing, its children included.
    virtual void visit(Renderer& renderer, const AffineTransform& parentToWorld, std::uint8_t parentOpacity,
                       const Color3B& parentColor);
    // What the node itself draws, in its own space.
    virtual void draw(Renderer& renderer, const AffineTransform& nodeToWorld, std::uint8_t opacity,
                      const Color3B& color);

    // Bumped by every change of any tree's shape or order and every freed node; the event
    // dispatcher keeps its draw order until it moves.
    static std::uint64_t treeVersion() { return treeVersion_; }
    // Every node of the subtree in draw order, invisible ones included.
    void collectInDrawOrder(std::vector<Node*>& out);

protected:
    // Where every addChild lands; a kind may redirect (a scroll view adds to its container).
    virtual void insertChild(const NodePtr& child, int localZOrder, std::optional<int> tag, const std::string* name);
    void insertChildHere(const NodePtr& child, int localZOrder, std::optional<int> tag, const std::string* name);
    void detachChild(std::size_t index, bool cleanup);
    void notify(NodeEvent event);
    void updatePausedState();
    void sortChildren() const;

private:
    friend class ActionManager;

    // The child stands in children_ (at its childIndex_).
    bool holds(const Node* child) const;

    Node* parent_ = nullptr;
    mutable std::size_t actionSlot_ = 0;  // the action manager's slot of this node, plus one
    // Ordered by sortChildren; a removed child leaves a null hole there until then.
    mutable std::vector<NodePtr> children_;
    mutable std::size_t holes_ = 0;
    mutable bool childrenDirty_ = false;
    mutable std::size_t childIndex_ = 0;  // where this node stands in its parent's children_
    std::uint64_t arrival_ = 0;
    int tag_ = INVALID_TAG;
    std::string name_;
    int localZOrder_ = 0;

    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    bool ignoreAnchor_ = false;
    double scaleX_ = 1;
    double scaleY_ = 1;
    double rotation_ = 0;
    bool visible_ = true;
    bool grey_ = false;
    bool greyAlone_ = false;
    std::uint8_t opacity_ = 255;
    Color3B color_;
    bool cascadeOpacity_ = false;
    bool cascadeColor_ = false;

    bool running_ = false;
    bool transitionFinished_ = false;
    bool usesScheduler_ = false;
    bool userPaused_ = false;
    NodeEventHandler nodeEventHandler_;
    Json fields_;
    std::unique_ptr<NodeExtension> extension_;

    static std::uint64_t nextArrival_;
    static std::uint64_t treeVersion_;
};

}  // namespace platform
