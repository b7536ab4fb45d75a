#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "lib/Error.h"
#include "platform/scene/Node.h"
#include "platform/scene/NodeExtension.h"

namespace platform {
class EventListenerTouchOneByOne;
class ScrollView;
class Touch;
}  // namespace platform

namespace qz {

// The extension family a wrapped node belongs to.
enum class NodeFamily { None, Node, Scene, Sprite, ScrollView };
// "CCNodeExtend", "CCSceneExtend", "CCSpriteExtend", "CCScrollViewExtend" ("" for None).
const char* familyName(NodeFamily family);

// The node-event hooks a class may define (the screen bases implement them). The hook dispatcher
// calls a hook set on the node itself first, else the class's. They are named apart from the
// platform node's own onEnter/onExit, which run the lifecycle whether the dispatcher is on or not.
class NodeHooks {
public:
    virtual ~NodeHooks() = default;
    virtual void onNodeEnter() {}
    virtual void onNodeExit() {}
    virtual void onNodeEnterTransitionFinish() {}
    virtual void onNodeExitTransitionStart() {}
    virtual void onNodeCleanup() {}
};

// A tap action gets the touch that tapped (null from triggerTap).
using TapAction = std::function<void(const platform::Touch* touch)>;
using ScriptHandler = std::function<void(const std::vector<std::any>& args)>;

// What the extensions keep for one node, besides the mark in its fields: the node's extension slot,
// so it is freed with the node. Callbacks stored here must not hold the node itself strongly.
struct NodeExtState : platform::NodeExtension {
    NodeFamily family = NodeFamily::None;
    // One gesture pair per node, shared by all its gesture listeners.
    std::optional<platform::Vec2> startP;                             // _start_p, in the parent's space
    bool isMove = false;                                              // _is_move
    TapAction tapCallback;                                            // _tapCallback
    std::weak_ptr<platform::EventListenerTouchOneByOne> tapListener;  // _tap_listener
    std::map<platform::NodeEvent, std::function<void()>> hooks;       // hooks set on the node
    std::map<int, ScriptHandler> scriptHandlers;
    // Scroll views with a scroll bar; the sprites belong to the view's parent.
    platform::NodeHandle barSp;    // bar_sp, the thumb
    platform::NodeHandle barBgSp;  // bar_bg_sp, the track
    platform::Vec2 originBarPos;
};

// The operations every wrapped node has (CCNodeExtend). A NodeExt is a light handle on a node: make
// one where needed, chain the setters, drop it; everything it sets stays with the node.
//   NodeExt(node).align(display::CENTER, 100, 50).addTo(parent, 2).makeTap([&](auto*) { ... });
class NodeExt {
public:
    // Wraps the node as CCNodeExtend: a node with the wrapped mark is returned untouched; any
    // other gets its fields kept (an empty record when it has none), the mark and this family.
    static platform::NodePtr extend(const platform::NodePtr& node);

    // The wrapped mark (`__iswarped` of the node's fields).
    static bool isWrapped(const platform::Node& node);
    static NodeFamily family(const platform::Node& node);
    // The node's state, made on first use (the node must be held by a shared_ptr). findState
    // never makes one.
    static NodeExtState& state(platform::Node& node);
    static NodeExtState* findState(const platform::Node& node);
    // Sets the family, keeping or making the fields record (what each family's extend does).
    static void setFamily(platform::Node& node, NodeFamily family);

    // The hook dispatcher: maps the node events to the hooks.
    static void dispatchHook(platform::Node& node, platform::NodeEvent event);

    // Removes a node that may be gone already: nothing when the handle expired.
    static void remove(const platform::NodeHandle& node, bool cleanup = true);

    explicit NodeExt(platform::NodePtr node);
    explicit NodeExt(platform::Node& node);

    platform::Node& node() const { return *node_; }
    const platform::NodePtr& ptr() const { return node_; }
    NodeExtState& state() const { return state(*node_); }

    // Anchor point of the anchor type (the ignore-anchor flag turned off), and the position.
    NodeExt& align(int anchorType);
    NodeExt& align(int anchorType, double x, double y);

    // Node timers: actions of the node, so they pause with it and end at its clean-up. Stop one
    // with node().stopAction(action).
    platform::ActionPtr schedule(std::function<void()> fn, double interval);
    platform::ActionPtr performWithDelay(std::function<void()> fn, double delay);
    void removeAllActions();

    // When enabled, the handler (the hook dispatcher by default) becomes the node's node-event
    // handler; when not, the node has none.
    NodeExt& setNodeEventEnabled(bool enabled, platform::Node::NodeEventHandler handler = {});
    // A hook set on the node; it takes precedence over the class's (empty fn clears it).
    NodeExt& setHook(platform::NodeEvent event, std::function<void()> fn);
    // Runs the hook as the dispatcher would.
    void onEnter() { dispatchHook(*node_, platform::NodeEvent::Enter); }
    void onExit() { dispatchHook(*node_, platform::NodeEvent::Exit); }
    void onEnterTransitionFinish() { dispatchHook(*node_, platform::NodeEvent::EnterTransitionFinish); }
    void onExitTransitionStart() { dispatchHook(*node_, platform::NodeEvent::ExitTransitionStart); }
    void onCleanup() { dispatchHook(*node_, platform::NodeEvent::Cleanup); }

    // Off its parent, with clean-up unless `cleanup` is false; nothing without a parent.
    void remove(bool cleanup = true);

    // The node's handlers by kind (one per kind).
    void addScriptHandler(int kind, ScriptHandler fn);
    void oneScriptHandler(int kind, ScriptHandler fn);
    void removeScriptHandler(int kind);
    bool hasScriptHandler(int kind) const;
    // Calls the handler of that kind, if any (what the platform side does).
    void runScriptHandler(int kind, const std::vector<std::any>& args = {});

    // Visible, every ancestor visible, and the point (parent's space) inside the bounding box.
    bool isInRegion(const platform::Vec2& point) const;
    bool hasVisibleParent() const;
    // The nearest ancestor that is exactly a plain scroll view (not a kind derived from it).
    platform::ScrollView* getParentScrollView() const;
    // True without an enclosing plain scroll view, else whether the touch is inside its view.
    bool touchInScrollview(const platform::Touch& touch) const;

    // Gestures (see Gestures.h): the swallowing tap, the tap a move cancels, the hold and the long
    // tap with repetition.
    NodeExt& makeTap(TapAction action = {});
    NodeExt& listenTap(TapAction action = {});
    NodeExt& listenHoldTap(std::function<void()> hold, std::function<void()> release);
    NodeExt& makeLongTap(std::function<void()> repeat, std::function<void()> end = {},
                         std::function<bool()> cancel = {});
    template <class F>
    requires(std::is_invocable_v<F&> && !std::is_convertible_v<F, TapAction>) NodeExt& makeTap(F f) {
        return makeTap(TapAction([f = std::move(f)](const platform::Touch*) mutable { f(); }));
    }
    template <class F>
    requires(std::is_invocable_v<F&> && !std::is_convertible_v<F, TapAction>) NodeExt& listenTap(F f) {
        return listenTap(TapAction([f = std::move(f)](const platform::Touch*) mutable { f(); }));
    }
    // Runs the stored tap action with no touch; nothing when none is stored.
    void triggerTap();
    // Removes the listener last added by makeTap or listenTap; the tap action stays.
    void removeTap();

    NodeExt& addTo(platform::Node& parent, int zOrder = 0, int tag = 0);
    NodeExt& show();
    NodeExt& hide();
    NodeExt& pos(double x, double y);
    NodeExt& center();
    NodeExt& size(double width, double height);
    NodeExt& size(const platform::Size& size);
    NodeExt& zorder(int z);
    // Removes the child of that name with clean-up; nothing when there is none.
    void removeChildIfExist(const std::string& name);

    // The operation of that name defined by the node's exact platform kind (registered with
    // registerBaseMethod); an operation registered for another kind, a base kind included, is not
    // found and is an Error.
    using BaseMethod = std::function<std::any(platform::Node& node, const std::vector<std::any>& args)>;
    static void registerBaseMethod(const std::string& kind, const std::string& name, BaseMethod method);
    std::any callBaseMethod(const std::string& name, const std::vector<std::any>& args = {});

private:
    platform::NodePtr node_;
};

}  // namespace qz
