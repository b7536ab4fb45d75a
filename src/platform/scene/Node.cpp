/*
 * Keeps a tree of nodes, passes lifecycle events down it and draws it. A parent owns its children
 * through shared pointers, while a child points back with a raw one that is cleared on removal.
 * The child list is put in order only when someone reads it: additions mark it dirty and removals
 * leave null holes. Adding to a running parent enters the child at once; removal runs exit, then
 * the optional cleanup, then the unlinking. Handlers may change the tree during these steps, so
 * the loops work on copies and check the parent link again.
 */
#include "platform/scene/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Console.h"
#include "platform/ErrorGuard.h"
#include "platform/actions/Action.h"
#include "platform/actions/ActionManager.h"
#include "platform/scene/Director.h"
#include "platform/scene/Renderer.h"
#include "platform/scene/SceneError.h"
#include "platform/touch/EventDispatcher.h"
#include "platform/touch/Touch.h"

namespace platform {

// Shared by all nodes and only ever increased; it decides the order of siblings with equal z.
std::uint64_t Node::nextArrival_ = 1;
// Raised when the tree or its order changes, so that an order cached elsewhere can be recognised
// as stale.
std::uint64_t Node::treeVersion_ = 1;

const char* nodeEventName(NodeEvent event) {
    switch (event) {
        case NodeEvent::Enter:
            return "enter";
        case NodeEvent::EnterTransitionFinish:
            return "enterTransitionFinish";
        case NodeEvent::ExitTransitionStart:
            return "exitTransitionStart";
        case NodeEvent::Exit:
            return "exit";
        case NodeEvent::Cleanup:
            return "cleanup";
    }
    return "";
}

namespace {

void requireFinite(double value, const char* what) {
    if (!std::isfinite(value)) throw SceneError(std::string(what) + ": the value is not a finite number");
}

// 255 leaves the other factor unchanged, and the division rounds down: 128 with 128 gives 64.
std::uint8_t multiply(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>(a * b / 255);
}

Color3B multiply(const Color3B& a, const Color3B& b) {
    return {multiply(a.r, b.r), multiply(a.g, b.g), multiply(a.b, b.b)};
}

}  // namespace

std::shared_ptr<Node> Node::create() {
    return make<Node>();
}

Node::Node() = default;

Node::~Node() {
    ++treeVersion_;  // cached orders may hold this node
    // Children held elsewhere outlive this node, so their raw parent pointer has to be cleared.
    // Null entries are holes from earlier removals.
    for (auto& child : children_) {
        if (child) child->parent_ = nullptr;
    }
    Director& director = Director::shared();
    // Actions, listeners and timers are registered under this raw address, so they must be dropped
    // before it becomes invalid.
    director.actionManager().removeDestroyedTarget(this);
    director.eventDispatcher().removeEventListenersForTarget(this);
    if (usesScheduler_) Scheduler::shared().unscheduleOwner(this);
}

// --- tree ---------------------------------------------------------------------------------------

void Node::addChild(const NodePtr& child) {
    // Tested here as well as in insertChildHere because the next line already reads the child's z
    // order.
    if (!child) throw SceneError("addChild: the child is null");
    insertChild(child, child->localZOrder_, std::nullopt, nullptr);
}

void Node::addChild(const NodePtr& child, int localZOrder) {
    insertChild(child, localZOrder, std::nullopt, nullptr);
}

void Node::addChild(const NodePtr& child, int localZOrder, int tag) {
    insertChild(child, localZOrder, tag, nullptr);
}

void Node::addChild(const NodePtr& child, int localZOrder, const std::string& name) {
    insertChild(child, localZOrder, std::nullopt, &name);
}

void Node::insertChild(const NodePtr& child, int localZOrder, std::optional<int> tag, const std::string* name) {
    insertChildHere(child, localZOrder, tag, name);
}

// All checks come before the first change, so a rejected child leaves both nodes as they were. The
// ancestor test prevents a cycle, which would make the walks up the parent chain endless.
void Node::insertChildHere(const NodePtr& child, int localZOrder, std::optional<int> tag, const std::string* name) {
    if (!child) throw SceneError("addChild: the child is null");
    if (child.get() == this) throw SceneError("addChild: a node cannot be its own child");
    if (child->parent_) {
        throw SceneError(std::string("addChild: the ") + child->kindName() + " already has a parent" +
                         (child->parent_ == this ? " (this node)" : ""));
    }
    if (child->isAncestorOf(this)) throw SceneError("addChild: the child is an ancestor of this node");
    if (tag) child->tag_ = *tag;
    if (name) child->name_ = *name;
    child->localZOrder_ = localZOrder;
    // A fresh number places the child behind its equal-z siblings in the list, and so in front of
    // them on screen.
    child->arrival_ = nextArrival_++;
    child->parent_ = this;
    // Valid even while the list is unsorted; sortChildren rewrites it whenever entries move.
    child->childIndex_ = children_.size();
    children_.push_back(child);
    childrenDirty_ = true;
    ++treeVersion_;
    // The child is fully linked before it is entered, so its handlers can reach the parent. An
    // enter handler may remove it again, hence the second look at the parent before the transition
    // event.
    if (running_) {
        child->onEnter();
        if (transitionFinished_ && child->parent_ == this) child->onEnterTransitionFinish();
    }
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child) {
        Console::shared().print("[WARN] removeChild: the child is null");
        return;
    }
    // Also guards the read of childIndex_ below, which means something only for a child that this
    // list really holds.
    if (!holds(child)) {
        Console::shared().print(std::string("[WARN] removeChild: the ") + child->kindName() +
                                " is not a child of this " + kindName());
        return;
    }
    detachChild(child->childIndex_, cleanup);
}

// The child is told first and unlinked last, so during exit and cleanup its handlers still see
// their parent.
void Node::detachChild(std::size_t index, bool cleanup) {
    const NodePtr child = children_[index];  // alive until the end of the removal
    if (child->running_) {
        child->onExitTransitionStart();
        child->onExit();
    }
    // Without cleanup the actions and timers stay, paused by the exit, and go on when the node
    // enters a running tree again, unless pause() was called on it.
    if (cleanup) child->cleanup();
    // The notifications may have changed the list (or removed the child already).
    if (holds(child.get())) {
        // A hole, closed by the next ordering: removing every child one by one stays linear.
        children_[child->childIndex_].reset();
        ++holes_;
        child->parent_ = nullptr;
        ++treeVersion_;
    }
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (NodePtr child = getChildByTag(tag)) {
        removeChild(child.get(), cleanup);
    } else {
        Console::shared().print("[WARN] removeChildByTag: no child with tag " + std::to_string(tag));
    }
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (NodePtr child = getChildByName(name)) {
        removeChild(child.get(), cleanup);
    } else {
        Console::shared().print("[WARN] removeChildByName: no child named \"" + name + "\"");
    }
}

// The list is swapped out first, so children that a handler adds go into the new list and are
// kept. A handler that tries to remove one of the old children gets only the warning, because
// holds() no longer finds it in its slot.
void Node::removeAllChildrenWithCleanup(bool cleanup) {
    std::vector<NodePtr> children;
    children.swap(children_);
    holes_ = 0;
    ++treeVersion_;
    for (const NodePtr& child : children) {
        if (!child) continue;
        if (child->running_) {
            child->onExitTransitionStart();
            child->onExit();
        }
        if (cleanup) child->cleanup();
        child->parent_ = nullptr;
    }
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (!parent_) return;
    // The parent may hold the last reference, so this one keeps the node alive until the call
    // returns.
    const NodePtr self = weak_from_this().lock();
    parent_->removeChild(this, cleanup);
}

// Constant time: the stored index is trusted only if that slot really contains the child. The
// parent link alone is not enough, as it is still set while removeAllChildrenWithCleanup notifies.
bool Node::holds(const Node* child) const {
    return child && child->parent_ == this && child->childIndex_ < children_.size() &&
           children_[child->childIndex_].get() == child;
}

// Lower z comes first, and among equal z the earlier arrival. Since no two arrivals are alike, the
// result is fixed even though std::sort is not stable.
void Node::sortChildren() const {
    if (!childrenDirty_ && !holes_) return;
    // Holes go before the sort because the comparison dereferences each entry.
    if (holes_) {
        std::erase(children_, nullptr);
        holes_ = 0;
    }
    if (childrenDirty_) {
        std::sort(children_.begin(), children_.end(), [](const NodePtr& a, const NodePtr& b) {
            return a->localZOrder_ != b->localZOrder_ ? a->localZOrder_ < b->localZOrder_ : a->arrival_ < b->arrival_;
        });
        childrenDirty_ = false;
    }
    // Closing holes or sorting moves entries, and removal finds a child by this index.
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->childIndex_ = i;
}

// Returns the live list without holes. Adding or removing children changes it, so a loop that
// calls handlers needs its own copy.
const std::vector<NodePtr>& Node::getChildren() const {
    sortChildren();
    return children_;
}

// With duplicate tags the first child in draw order wins.
NodePtr Node::getChildByTag(int tag) const {
    for (const NodePtr& child : getChildren()) {
        if (child->tag_ == tag) return child;
    }
    return nullptr;
}

NodePtr Node::getChildByName(const std::string& name) const {
    // An empty name matches nothing, even a child whose name is empty.
    if (name.empty()) return nullptr;
    for (const NodePtr& child : getChildren()) {
        if (child->name_ == name) return child;
    }
    return nullptr;
}

// The arrival is renewed even when z stays the same, so setting the same value again brings the
// node to the front of its equal-z siblings.
void Node::setLocalZOrder(int z) {
    localZOrder_ = z;
    arrival_ = nextArrival_++;
    if (parent_) parent_->childrenDirty_ = true;
    ++treeVersion_;
}

void Node::reorderChild(const NodePtr& child, int z) {
    if (!child || child->parent_ != this) {
        Console::shared().print("[WARN] reorderChild: the node is not a child of this node");
        return;
    }
    child->setLocalZOrder(z);
}

Node* Node::getRoot() {
    Node* node = this;
    while (node->parent_) node = node->parent_;
    return node;
}

// A node is not its own ancestor, and null has none, so insertChildHere tests for self-insertion
// separately.
bool Node::isAncestorOf(const Node* node) const {
    for (const Node* p = node ? node->parent_ : nullptr; p; p = p->parent_) {
        if (p == this) return true;
    }
    return false;
}

// --- geometry -----------------------------------------------------------------------------------

void Node::setPosition(const Vec2& position) {
    // Both coordinates are checked before the assignment, so a bad y does not leave a half-changed
    // position.
    requireFinite(position.x, "setPosition");
    requireFinite(position.y, "setPosition");
    position_ = position;
}

void Node::setAnchorPoint(const Vec2& anchor) {
    if (!anchor.isFinite()) throw SceneError("setAnchorPoint: the anchor point is not a pair of finite numbers");
    anchor_ = anchor;
}

void Node::setContentSize(const Size& size) {
    if (!size.isFinite() || size.width < 0 || size.height < 0) {
        throw SceneError("setContentSize: the size must be finite and not negative");
    }
    contentSize_ = size;
}

void Node::setScaleX(double sx) {
    requireFinite(sx, "setScaleX");
    scaleX_ = sx;
}

void Node::setScaleY(double sy) {
    requireFinite(sy, "setScaleY");
    scaleY_ = sy;
}

void Node::setRotation(double degrees) {
    requireFinite(degrees, "setRotation");
    rotation_ = degrees;
}

// Walks up until a parent does not cascade; from there 255 is inherited. The result is computed on
// each call, not stored.
std::uint8_t Node::getDisplayedOpacity() const {
    const std::uint8_t inherited = parent_ && parent_->cascadeOpacity_ ? parent_->getDisplayedOpacity() : 255;
    return multiply(opacity_, inherited);
}

Color3B Node::getDisplayedColor() const {
    const Color3B inherited = parent_ && parent_->cascadeColor_ ? parent_->getDisplayedColor() : Color3B::white();
    return multiply(color_, inherited);
}

// Picks the move that lands the anchor on t, which makes the anchor the pivot. With anchor offset
// (50, 25), scale 2 and position (200, 100), tx is 200 - 100 = 100 and ty is 100 - 50 = 50. When
// the anchor is ignored for position, its offset is added to t, so the unscaled, unrotated lower
// left corner sits at the position.
AffineTransform Node::getNodeToParentTransform() const {
    const Vec2 ap = getAnchorPointInPoints();
    Vec2 t = position_;
    if (ignoreAnchor_) t += ap;
    AffineTransform m = AffineTransform::placed(0, 0, rotation_, scaleX_, scaleY_);
    m.tx = t.x - m.a * ap.x - m.c * ap.y;
    m.ty = t.y - m.b * ap.x - m.d * ap.y;
    return m;
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform m = getNodeToParentTransform();
    // The nearest parent is applied first and the root last; the order matters because these
    // transforms do not commute.
    for (const Node* p = parent_; p; p = p->parent_) m = m.then(p->getNodeToParentTransform());
    return m;
}

// Expressed in the parent's space, and covers only this node's content, not its children.
Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().applyToRect(Rect({0, 0}, contentSize_));
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

// Measured from the anchor point rather than from the lower left corner.
Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Vec2 Node::convertTouchToNodeSpace(const Touch& touch) const {
    return convertToNodeSpace(touch.getLocation());
}

Vec2 Node::convertTouchToNodeSpaceAR(const Touch& touch) const {
    return convertToNodeSpaceAR(touch.getLocation());
}

// --- lifecycle ----------------------------------------------------------------------------------

void Node::notify(NodeEvent event) {
    if (!nodeEventHandler_) return;
    const NodeEventHandler handler = nodeEventHandler_;  // it may replace itself
    guard("node event", [&] { handler(*this, event); });
}

void Node::onEnter() {
    // Keeps the node alive if a handler drops the last outside reference to it.
    const NodePtr self = weak_from_this().lock();
    transitionFinished_ = false;
    // Set before the handler runs, so actions and timers started there are not paused, and
    // children added there are entered by insertChildHere.
    running_ = true;
    updatePausedState();
    notify(NodeEvent::Enter);
    const auto children = getChildren();
    for (const NodePtr& child : children) {
        // Skips children that a handler has removed, and those already entered during an
        // insertion, which would otherwise enter twice.
        if (child->parent_ == this && !child->running_) child->onEnter();
    }
}

void Node::onEnterTransitionFinish() {
    const NodePtr self = weak_from_this().lock();
    transitionFinished_ = true;
    notify(NodeEvent::EnterTransitionFinish);
    const auto children = getChildren();
    for (const NodePtr& child : children) {
        if (child->parent_ == this) child->onEnterTransitionFinish();
    }
}

void Node::onExitTransitionStart() {
    const NodePtr self = weak_from_this().lock();
    notify(NodeEvent::ExitTransitionStart);
    const auto children = getChildren();
    for (const NodePtr& child : children) {
        if (child->parent_ == this) child->onExitTransitionStart();
    }
}

void Node::onExit() {
    const NodePtr self = weak_from_this().lock();
    // The handler runs while the node still counts as running; actions and timers are paused right
    // after it. Children leave after their parent.
    notify(NodeEvent::Exit);
    running_ = false;
    updatePausedState();
    const auto children = getChildren();
    for (const NodePtr& child : children) {
        if (child->parent_ == this && child->running_) child->onExit();
    }
}

void Node::cleanup() {
    const NodePtr self = weak_from_this().lock();
    // Actions, timers and listeners are gone by the time the handler is told. The running flag and
    // the parent link are left to the caller.
    stopAllActions();
    unscheduleAllCallbacks();
    Director::shared().eventDispatcher().removeEventListenersForTarget(this);
    notify(NodeEvent::Cleanup);
    const auto children = getChildren();
    for (const NodePtr& child : children) {
        if (child->parent_ == this) child->cleanup();
    }
}

// --- pause, actions, timers ---------------------------------------------------------------------

void Node::pause() {
    userPaused_ = true;
    updatePausedState();
}

void Node::resume() {
    userPaused_ = false;
    updatePausedState();
}

// Two causes combine here: an explicit pause and not being in a running tree. A node paused before
// it enters therefore stays paused on entry, and resume() outside a running tree takes effect only
// at the next enter.
void Node::updatePausedState() {
    const bool paused = userPaused_ || !running_;
    ActionManager& actions = Director::shared().actionManager();
    if (paused) {
        actions.pauseTarget(this);
    } else {
        actions.resumeTarget(this);
    }
    // Nodes that never scheduled anything have no timers to pause.
    if (!usesScheduler_) return;
    if (paused) {
        Scheduler::shared().pauseOwner(this);
    } else {
        Scheduler::shared().resumeOwner(this);
    }
}

ActionPtr Node::runAction(const ActionPtr& action) {
    if (!action) throw SceneError("runAction: the action is null");
    // An action given to a node outside a running tree is added paused and starts when the node
    // enters.
    Director::shared().actionManager().addAction(action, this, userPaused_ || !running_);
    return action;
}

void Node::stopAllActions() {
    Director::shared().actionManager().removeAllActionsFromTarget(this);
}

void Node::stopAction(const ActionPtr& action) {
    // Ignores null and actions that belong to another node.
    if (action && action->getOriginalTarget() == this) Director::shared().actionManager().removeAction(action.get());
}

void Node::stopActionByTag(int tag) {
    Director::shared().actionManager().removeActionByTag(tag, this);
}

ActionPtr Node::getActionByTag(int tag) const {
    return Director::shared().actionManager().getActionByTag(tag, this);
}

std::size_t Node::getNumberOfRunningActions() const {
    return Director::shared().actionManager().getNumberOfRunningActionsInTarget(this);
}

ScheduleId Node::schedule(Scheduler::Callback callback, double interval) {
    // Must be set before any later pause, resume or destruction, since those reach the scheduler
    // only when this flag is on.
    usesScheduler_ = true;
    const ScheduleId id = Scheduler::shared().schedule(std::move(callback), interval, this);
    // Pausing the owner again after scheduling covers the timer just added.
    if (userPaused_ || !running_) Scheduler::shared().pauseOwner(this);
    return id;
}

ScheduleId Node::scheduleOnce(Scheduler::Callback callback, double delay) {
    usesScheduler_ = true;
    const ScheduleId id = Scheduler::shared().scheduleOnce(std::move(callback), delay, this);
    if (userPaused_ || !running_) Scheduler::shared().pauseOwner(this);
    return id;
}

void Node::unschedule(ScheduleId id) {
    Scheduler::shared().unschedule(id);
}

void Node::unscheduleAllCallbacks() {
    if (usesScheduler_) Scheduler::shared().unscheduleOwner(this);
}

void Node::scheduleUpdate(int priority) {
    usesScheduler_ = true;
    Scheduler::shared().scheduleUpdate(
        this, [this](double dt) { update(dt); }, priority);
    if (userPaused_ || !running_) Scheduler::shared().pauseOwner(this);
}

void Node::unscheduleUpdate() {
    Scheduler::shared().unscheduleUpdate(this);
}

// --- drawing ------------------------------------------------------------------------------------

void Node::visit(Renderer& renderer, const AffineTransform& parentToWorld, std::uint8_t parentOpacity,
                 const Color3B& parentColor) {
    // An invisible node hides its whole subtree.
    if (!visible_) return;
    const AffineTransform world = getNodeToParentTransform().then(parentToWorld);
    const std::uint8_t opacity = multiply(opacity_, parentOpacity);
    const Color3B color = multiply(color_, parentColor);
    // Without cascading, children start again from full opacity or white, although this node
    // itself is drawn with the combined value. With cascading, opacity 128 under a parent's 128
    // passes on 64.
    const std::uint8_t passOpacity = cascadeOpacity_ ? opacity : 255;
    const Color3B passColor = cascadeColor_ ? color : Color3B::white();
    // Only the node that switched grey on switches it off, so a grey node inside a grey subtree
    // does not end the effect early.
    const bool greyBefore = renderer.isGrey();
    if (grey_ && !greyBefore) renderer.setGrey(true);
    sortChildren();
    std::size_t i = 0;
    const std::size_t n = children_.size();
    // A child removed while the subtree draws leaves a hole until the next ordering.
    for (; i < n && (!children_[i] || children_[i]->localZOrder_ < 0); ++i) {
        if (children_[i]) children_[i]->visit(renderer, world, passOpacity, passColor);
    }
    // Greys this node's own drawing alone: it is set after the children behind have been drawn and
    // cleared before those in front.
    const bool greyAlone = greyAlone_ && !renderer.isGrey();
    if (greyAlone) renderer.setGrey(true);
    draw(renderer, world, opacity, color);
    if (greyAlone) renderer.setGrey(false);
    // Children with z of 0 or more cover the node itself.
    for (; i < children_.size(); ++i) {
        if (children_[i]) children_[i]->visit(renderer, world, passOpacity, passColor);
    }
    if (grey_ && !greyBefore) renderer.setGrey(false);
}

void Node::draw(Renderer&, const AffineTransform&, std::uint8_t, const Color3B&) {}

// Gives the same order as visit, but includes invisible nodes, as visibility is not tested. The
// pointers are raw and do not keep the nodes alive.
void Node::collectInDrawOrder(std::vector<Node*>& out) {
    sortChildren();
    std::size_t i = 0;
    for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i) children_[i]->collectInDrawOrder(out);
    out.push_back(this);
    for (; i < children_.size(); ++i) children_[i]->collectInDrawOrder(out);
}

}  // namespace platform
