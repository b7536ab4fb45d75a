/*
 * Adds chained setters, timers, event hooks, keyed handlers, region tests and tap gestures to
 * scene nodes. What must outlast the short-lived NodeExt handle sits in a NodeExtState in the
 * node's extension slot: state() makes it on demand, while findState() only looks, so queries and
 * removals leave an untouched node without one. Node events reach the hooks through dispatchHook
 * once setNodeEventEnabled has installed it. Stored callbacks are copied before they run, because
 * a callback may replace or erase its own entry. Base methods live apart from the nodes, in one
 * table for the whole program.
 */
#include "lib/NodeExt.h"

#include <cstring>

#include "lib/Display.h"
#include "lib/Gestures.h"
#include "platform/actions/ActionManager.h"
#include "platform/actions/CallFunc.h"
#include "platform/actions/DelayTime.h"
#include "platform/actions/RepeatForever.h"
#include "platform/actions/Sequence.h"
#include "platform/scene/Director.h"
#include "platform/scene/ScrollView.h"
#include "platform/touch/EventDispatcher.h"
#include "platform/touch/Touch.h"

namespace qz {

namespace {

// Operations keyed by (platform kind, operation name). The map is a function-local static, so it
// is constructed on first use, even when the first registration comes from another file's static
// initialisation.
std::map<std::pair<std::string, std::string>, NodeExt::BaseMethod>& baseMethods() {
    static std::map<std::pair<std::string, std::string>, NodeExt::BaseMethod> kept;
    return kept;
}

platform::NodePtr sharedOf(platform::Node& node) {
    // The lock yields nothing for a node on the stack, or for one still in its constructor, since
    // no shared_ptr owns it yet.
    platform::NodePtr ptr = node.weak_from_this().lock();
    if (!ptr) throw Error("a node must be held by a shared_ptr to take the node extensions");
    return ptr;
}

}  // namespace

const char* familyName(NodeFamily family) {
    switch (family) {
        case NodeFamily::Node:
            return "CCNodeExtend";
        case NodeFamily::Scene:
            return "CCSceneExtend";
        case NodeFamily::Sprite:
            return "CCSpriteExtend";
        case NodeFamily::ScrollView:
            return "CCScrollViewExtend";
        case NodeFamily::None:
            break;
    }
    // Reached for None and for a value outside the enumeration.
    return "";
}

// --- wrapping ------------------------------------------------------------------------------------

platform::NodePtr NodeExt::extend(const platform::NodePtr& node) {
    if (!node) throw Error("extend: no node");
    // An already marked node keeps the family it has, so extending a wrapped sprite does not turn
    // it into a plain Node.
    if (isWrapped(*node)) return node;
    // This must precede the mark: setFamily replaces fields that are not an object with an empty
    // one, which gives the mark a record to go into.
    setFamily(*node, NodeFamily::Node);
    node->fields()["__iswarped"] = true;
    return node;
}

bool NodeExt::isWrapped(const platform::Node& node) {
    const Json& f = node.fields();
    if (!f.is_object()) return false;
    auto it = f.find("__iswarped");
    // A missing mark, or one that is not a boolean, counts as not wrapped; get<bool> is reached
    // only after the type check.
    return it != f.end() && it->is_boolean() && it->get<bool>();
}

NodeFamily NodeExt::family(const platform::Node& node) {
    const NodeExtState* s = findState(node);
    return s ? s->family : NodeFamily::None;
}

NodeExtState& NodeExt::state(platform::Node& node) {
    if (NodeExtState* found = findState(node)) return *found;
    // Gestures and timers hold the node by weak handle, which needs the node shared.
    if (node.weak_from_this().expired()) {
        throw Error("a node must be held by a shared_ptr to take the node extensions");
    }
    auto made = std::make_unique<NodeExtState>();
    // The reference is taken before the move empties `made`; the object itself stays at the same
    // address when its ownership passes on.
    NodeExtState& kept = *made;
    node.setExtension(std::move(made));
    return kept;
}

NodeExtState* NodeExt::findState(const platform::Node& node) {
    // The cast gives null both for an empty slot and for a slot holding some other kind of
    // NodeExtension.
    return dynamic_cast<NodeExtState*>(node.getExtension());
}

void NodeExt::setFamily(platform::Node& node, NodeFamily family) {
    NodeExtState& s = state(node);
    if (!node.fields().is_object()) node.fields() = Json::object();
    s.family = family;
}

void NodeExt::dispatchHook(platform::Node& node, platform::NodeEvent event) {
    if (NodeExtState* s = findState(node)) {
        auto it = s->hooks.find(event);
        // An entry whose function is empty falls through to the class's hook. When a function is
        // set, only that one runs, and the class's hook is skipped for this event.
        if (it != s->hooks.end() && it->second) {
            auto fn = it->second;  // the hook may replace itself
            fn();
            return;
        }
    }
    // Node and NodeHooks are separate bases, so this is a cross-cast on the node's dynamic type; a
    // node whose class does not derive from NodeHooks gives null and the event is dropped.
    auto* hooks = dynamic_cast<NodeHooks*>(&node);
    if (!hooks) return;
    switch (event) {
        case platform::NodeEvent::Enter:
            hooks->onNodeEnter();
            break;
        case platform::NodeEvent::Exit:
            hooks->onNodeExit();
            break;
        case platform::NodeEvent::EnterTransitionFinish:
            hooks->onNodeEnterTransitionFinish();
            break;
        case platform::NodeEvent::ExitTransitionStart:
            hooks->onNodeExitTransitionStart();
            break;
        case platform::NodeEvent::Cleanup:
            hooks->onNodeCleanup();
            break;
    }
}

void NodeExt::remove(const platform::NodeHandle& node, bool cleanup) {
    // The locked pointer keeps the node alive until the removal has finished, even if its parent
    // held the last other reference.
    if (platform::NodePtr alive = node.lock()) NodeExt(alive).remove(cleanup);
}

NodeExt::NodeExt(platform::NodePtr node) : node_(std::move(node)) {
    if (!node_) throw Error("NodeExt: no node");
}

NodeExt::NodeExt(platform::Node& node) : node_(sharedOf(node)) {}

// --- placement -----------------------------------------------------------------------------------

NodeExt& NodeExt::align(int anchorType) {
    node_->ignoreAnchorPointForPosition(false);
    node_->setAnchorPoint(display::anchorPoint(anchorType));
    return *this;
}

NodeExt& NodeExt::align(int anchorType, double x, double y) {
    align(anchorType);
    node_->setPosition(x, y);
    return *this;
}

NodeExt& NodeExt::addTo(platform::Node& parent, int zOrder, int tag) {
    parent.addChild(node_, zOrder, tag);
    return *this;
}

NodeExt& NodeExt::show() {
    node_->setVisible(true);
    return *this;
}

NodeExt& NodeExt::hide() {
    node_->setVisible(false);
    return *this;
}

NodeExt& NodeExt::pos(double x, double y) {
    node_->setPosition(x, y);
    return *this;
}

NodeExt& NodeExt::center() {
    // The position is the display's cx and cy passed on as they are; the parent's size and
    // position are not taken into account.
    return align(display::CENTER, display::cx(), display::cy());
}

NodeExt& NodeExt::size(double width, double height) {
    return size(platform::Size(width, height));
}

NodeExt& NodeExt::size(const platform::Size& size) {
    node_->setContentSize(size);
    return *this;
}

NodeExt& NodeExt::zorder(int z) {
    node_->setLocalZOrder(z);
    return *this;
}

void NodeExt::removeChildIfExist(const std::string& name) {
    if (platform::NodePtr child = node_->getChildByName(name)) node_->removeChild(child, true);
}

void NodeExt::remove(bool cleanup) {
    if (node_->getParent()) node_->removeFromParentAndCleanup(cleanup);
}

platform::ActionPtr NodeExt::schedule(std::function<void()> fn, double interval) {
    // The delay comes first in each round, so the first call happens after one interval, not at
    // once: with 0.5 the calls come at about 0.5 s, 1.0 s and 1.5 s.
    auto step =
        platform::Sequence::create({platform::DelayTime::create(interval), platform::CallFunc::create(std::move(fn))});
    return node_->runAction(platform::RepeatForever::create(step));
}

platform::ActionPtr NodeExt::performWithDelay(std::function<void()> fn, double delay) {
    return node_->runAction(
        platform::Sequence::create({platform::DelayTime::create(delay), platform::CallFunc::create(std::move(fn))}));
}

void NodeExt::removeAllActions() {
    // Timers from schedule and performWithDelay are actions on this node too, so they end here
    // along with its animations.
    platform::Director::shared().actionManager().removeAllActionsFromTarget(node_.get());
}

void NodeExt::triggerTap() {
    NodeExtState* s = findState(*node_);
    if (!s || !s->tapCallback) return;
    TapAction fn = s->tapCallback;  // the action may store another one
    fn(nullptr);
}

// --- node events ---------------------------------------------------------------------------------

NodeExt& NodeExt::setNodeEventEnabled(bool enabled, platform::Node::NodeEventHandler handler) {
    if (!enabled) {
        node_->setNodeEventHandler({});
    } else if (handler) {
        // A handler passed in takes the dispatcher's place, so hooks set with setHook no longer
        // run on node events unless that handler calls dispatchHook itself.
        node_->setNodeEventHandler(std::move(handler));
    } else {
        // The lambda captures nothing and gets the node as an argument, so storing it on the node
        // creates no ownership cycle.
        node_->setNodeEventHandler([](platform::Node& n, platform::NodeEvent e) { dispatchHook(n, e); });
    }
    return *this;
}

NodeExt& NodeExt::setHook(platform::NodeEvent event, std::function<void()> fn) {
    if (fn) {
        state().hooks[event] = std::move(fn);
    } else if (NodeExtState* s = findState(*node_)) {
        s->hooks.erase(event);
    }
    return *this;
}

// --- script handlers -----------------------------------------------------------------------------

void NodeExt::addScriptHandler(int kind, ScriptHandler fn) {
    // A second handler for the same kind replaces the first.
    state().scriptHandlers[kind] = std::move(fn);
}

void NodeExt::oneScriptHandler(int kind, ScriptHandler fn) {
    // The closure is stored in the node's own state, so a strong pointer here would form a cycle
    // and the node would never be freed.
    platform::NodeHandle weak = node_;
    addScriptHandler(kind, [weak, kind, fn = std::move(fn)](const std::vector<std::any>& args) {
        auto keep = fn;  // unregistering frees this very closure
        // Unregistering comes before the call, so a handler that registers a successor for the
        // same kind keeps it; the other order would erase the successor. It also stops a nested
        // run of this kind from calling the handler twice.
        if (platform::NodePtr n = weak.lock()) NodeExt(n).removeScriptHandler(kind);
        if (keep) keep(args);
    });
}

void NodeExt::removeScriptHandler(int kind) {
    if (NodeExtState* s = findState(*node_)) s->scriptHandlers.erase(kind);
}

bool NodeExt::hasScriptHandler(int kind) const {
    const NodeExtState* s = findState(*node_);
    return s && s->scriptHandlers.count(kind) != 0;
}

void NodeExt::runScriptHandler(int kind, const std::vector<std::any>& args) {
    NodeExtState* s = findState(*node_);
    if (!s) return;
    auto it = s->scriptHandlers.find(kind);
    if (it == s->scriptHandlers.end() || !it->second) return;
    ScriptHandler fn = it->second;  // the handler may unregister itself
    fn(args);
}

// --- region tests --------------------------------------------------------------------------------

bool NodeExt::hasVisibleParent() const {
    // The walk starts at the parent, so the node's own visibility is not tested here; isInRegion
    // checks that separately. A node without a parent gives true.
    for (const platform::Node* p = node_->getParent(); p; p = p->getParent()) {
        if (!p->isVisible()) return false;
    }
    return true;
}

bool NodeExt::isInRegion(const platform::Vec2& point) const {
    if (!node_->isVisible()) return false;
    if (!hasVisibleParent()) return false;
    return node_->getBoundingBox().containsPoint(point);
}

platform::ScrollView* NodeExt::getParentScrollView() const {
    for (platform::Node* p = node_->getParent(); p; p = p->getParent()) {
        // static_cast checks nothing at run time, so the cast relies on the name test: only a
        // platform::ScrollView may report the kind name "ScrollView".
        if (std::strcmp(p->kindName(), "ScrollView") == 0) return static_cast<platform::ScrollView*>(p);
    }
    return nullptr;
}

bool NodeExt::touchInScrollview(const platform::Touch& touch) const {
    platform::ScrollView* view = getParentScrollView();
    if (!view) return true;
    const platform::Node* parent = view->getParent();
    // The point and the box must be in the same space, that of the view's parent. For an unscaled
    // view of 200 by 300 whose lower left corner is at (100, 50) there, the box runs to (300,
    // 350), so a touch at (150, 400) is outside. Without a parent the touch's own location is
    // used.
    const platform::Vec2 p = parent ? parent->convertTouchToNodeSpace(touch) : touch.getLocation();
    // The visible window, whatever the view's content size says.
    const platform::Rect box =
        view->getNodeToParentTransform().applyToRect(platform::Rect(platform::Vec2(0, 0), view->getViewSize()));
    return box.containsPoint(p);
}

// --- gestures ------------------------------------------------------------------------------------

NodeExt& NodeExt::makeTap(TapAction action) {
    gestures::makeTap(node_, std::move(action));
    return *this;
}

NodeExt& NodeExt::listenTap(TapAction action) {
    gestures::listenTap(node_, std::move(action));
    return *this;
}

NodeExt& NodeExt::listenHoldTap(std::function<void()> hold, std::function<void()> release) {
    gestures::listenHoldTap(node_, std::move(hold), std::move(release));
    return *this;
}

NodeExt& NodeExt::makeLongTap(std::function<void()> repeat, std::function<void()> end, std::function<bool()> cancel) {
    gestures::makeLongTap(node_, std::move(repeat), std::move(end), std::move(cancel));
    return *this;
}

void NodeExt::removeTap() {
    NodeExtState* s = findState(*node_);
    if (!s) return;
    // The listener is locked before the handle is cleared, since the reset would lose it. A
    // repeated call finds an empty handle and does nothing.
    auto listener = s->tapListener.lock();
    s->tapListener.reset();
    if (listener && listener->isRegistered())
        platform::Director::shared().eventDispatcher().removeEventListener(listener);
}

// --- base methods --------------------------------------------------------------------------------

void NodeExt::registerBaseMethod(const std::string& kind, const std::string& name, BaseMethod method) {
    // Registering the same kind and name again replaces the earlier method.
    baseMethods()[{kind, name}] = std::move(method);
}

std::any NodeExt::callBaseMethod(const std::string& name, const std::vector<std::any>& args) {
    auto& methods = baseMethods();
    // find is used rather than operator[], so a failed lookup adds no empty entry to the shared
    // table. An entry with an empty function is reported as missing too.
    auto it = methods.find({node_->kindName(), name});
    if (it == methods.end() || !it->second) {
        throw Error(std::string(node_->kindName()) + " has no method " + name);
    }
    return it->second(*node_, args);
}

}  // namespace qz
