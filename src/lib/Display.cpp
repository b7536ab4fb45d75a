/*
 * Holds a copy of the window size for the size facts, looks up anchors by number or name, and
 * gives screens shared operations on scenes, nodes and labels. The copy is taken by load() or by
 * the first read and stays as it is until load() runs again, so a changed design size needs
 * another call. Scene switches pass straight to the director, while new scenes and warped nodes
 * get their extra behaviour from SceneExt and NodeExt.
 */
#include "lib/Display.h"

#include <cmath>
#include <optional>

#include "lib/NodeExt.h"
#include "lib/SceneExt.h"
#include "platform/scene/Director.h"

namespace qz::display {

namespace {

std::optional<platform::Size>& windowSize() {
    static std::optional<platform::Size> kept;
    return kept;
}

const platform::Size& loaded() {
    if (!windowSize()) load();
    return *windowSize();
}

std::optional<platform::NodeEvent> nodeEventByName(std::string_view name) {
    // The accepted texts are exactly the platform's own names for these five events, compared with
    // case.
    for (auto e : {platform::NodeEvent::Enter, platform::NodeEvent::EnterTransitionFinish,
                   platform::NodeEvent::ExitTransitionStart, platform::NodeEvent::Exit, platform::NodeEvent::Cleanup}) {
        if (name == platform::nodeEventName(e)) return e;
    }
    return std::nullopt;
}

}  // namespace

// Two names may share a number, as LEFT_TOP and TOP_LEFT share 2; only CENTER has a single name,
// which makes 1 + 8 * 2 = 17 entries.
const std::array<AnchorName, 17> ANCHOR_NAMES = {{
    {"CENTER", CENTER},
    {"LEFT_TOP", LEFT_TOP},
    {"TOP_LEFT", TOP_LEFT},
    {"CENTER_TOP", CENTER_TOP},
    {"TOP_CENTER", TOP_CENTER},
    {"RIGHT_TOP", RIGHT_TOP},
    {"TOP_RIGHT", TOP_RIGHT},
    {"CENTER_LEFT", CENTER_LEFT},
    {"LEFT_CENTER", LEFT_CENTER},
    {"CENTER_RIGHT", CENTER_RIGHT},
    {"RIGHT_CENTER", RIGHT_CENTER},
    {"BOTTOM_LEFT", BOTTOM_LEFT},
    {"LEFT_BOTTOM", LEFT_BOTTOM},
    {"BOTTOM_RIGHT", BOTTOM_RIGHT},
    {"RIGHT_BOTTOM", RIGHT_BOTTOM},
    {"BOTTOM_CENTER", BOTTOM_CENTER},
    {"CENTER_BOTTOM", CENTER_BOTTOM},
}};

void load() {
    windowSize() = platform::Director::shared().getWinSize();
}

const platform::Size& size() {
    return loaded();
}
double width() {
    return loaded().width;
}
double height() {
    return loaded().height;
}
double cx() {
    return loaded().width / 2;
}
double cy() {
    return loaded().height / 2;
}

platform::Vec2 anchorPoint(int type) {
    // Types count from 1 and the table from 0, so type 4 reads index 3, the point (1, 1). Without
    // the check, type 0 would turn into a huge unsigned index.
    if (type < 1 || type > static_cast<int>(ANCHOR_POINTS.size())) {
        throw Error("unknown anchor type: " + std::to_string(type));
    }
    return ANCHOR_POINTS[static_cast<std::size_t>(type - 1)];
}

bool isAnchorName(std::string_view name) {
    for (const auto& a : ANCHOR_NAMES) {
        if (a.name == name) return true;
    }
    return false;
}

// Throws where isAnchorName() answers false, so a caller unsure of a name asks that one first.
int anchorType(std::string_view name) {
    for (const auto& a : ANCHOR_NAMES) {
        if (a.name == name) return a.type;
    }
    throw Error("unknown anchor name: " + std::string(name));
}

// --- scenes ---------------------------------------------------------------------------------------

platform::Scene* getRunningScene() {
    return platform::Director::shared().getRunningScene();
}

void replaceScene(const platform::ScenePtr& scene) {
    platform::Director::shared().replaceScene(scene);
}

void pushScene(const platform::ScenePtr& scene) {
    platform::Director::shared().pushScene(scene);
}

void popScene() {
    platform::Director::shared().popScene();
}

platform::ScenePtr newScene() {
    return SceneExt::extend(platform::Scene::create());
}

// --- nodes ----------------------------------------------------------------------------------------

platform::NodePtr warpNode(const platform::NodePtr& node) {
    return NodeExt::extend(node);
}

void pauseNode(platform::Node& node) {
    node.pause();
    for (const platform::NodePtr& child : node.getChildren()) pauseNode(*child);
}

// Resumes the whole subtree, including nodes that were already paused before pauseNode() ran,
// because no earlier state is kept.
void resumeNode(platform::Node& node) {
    node.resume();
    for (const platform::NodePtr& child : node.getChildren()) resumeNode(*child);
}

// The position is relative to the parent, so both nodes share a place on the screen only when
// their parents' transforms agree.
void copyNodeInfo(platform::Node& destination, const platform::Node& source) {
    destination.setLocalZOrder(source.getLocalZOrder());
    destination.setScaleX(source.getScaleX());
    destination.setScaleY(source.getScaleY());
    destination.setPosition(source.getPosition());
    destination.setAnchorPoint(source.getAnchorPoint());
    destination.ignoreAnchorPointForPosition(source.isIgnoreAnchorPointForPosition());
}

void copyNodeInfo2(platform::Node& destination, const platform::Node& source) {
    destination.setLocalZOrder(source.getLocalZOrder());
    destination.setPosition(source.getPosition());
    destination.setAnchorPoint(source.getAnchorPoint());
    destination.ignoreAnchorPointForPosition(source.isIgnoreAnchorPointForPosition());
}

void changeParentNode(const platform::NodePtr& node, const platform::NodePtr& newParent) {
    if (!node || !newParent) throw Error("changeParentNode: no node or no new parent");
    platform::Node* parent = node->getParent();
    if (!parent) throw Error("changeParentNode: the node has no parent");
    // Without this check the node would hang below itself, and a walk such as pauseNode() would
    // never end. All checks come before the first change, so an Error leaves the tree as it was.
    if (node.get() == newParent.get() || node->isAncestorOf(newParent.get())) {
        throw Error("changeParentNode: a node cannot move under itself");
    }
    // Worked out while the node still has its old parent. With unscaled, unrotated parents whose
    // origins lie at (100, 50) and (30, 20), a node at (10, 10) is at (110, 60) in the world and
    // gets (80, 40). Only the position is converted; the node's own scale and rotation are left
    // alone.
    const platform::Vec2 world = parent->convertToWorldSpace(node->getPosition());
    const platform::Vec2 local = newParent->convertToNodeSpace(world);
    const int z = node->getLocalZOrder();
    platform::NodePtr keep = node;  // the old parent drops its reference
    keep->removeFromParentAndCleanup(true);
    newParent->addChild(keep, z);
    keep->setPosition(local);
}

// --- labels ---------------------------------------------------------------------------------------

void setStringWithAutoLineBreak(platform::Label& label, const std::string& text, double width) {
    // Keeps a zero width out of the division below; NaN fails the comparison and is refused too.
    if (!(width > 0) || !std::isfinite(width)) {
        throw Error("setStringWithAutoLineBreak: the width must be a positive number");
    }
    // Lifts the old fixed width first, so that the text is measured unwrapped.
    label.setDimensions(0, 0);
    label.setString(text);
    const platform::Size measured = label.getContentSize();
    // The line count is the unwrapped width over the wanted one, rounded up: a text 450 wide and
    // 30 high at width 200 takes ceil(2.25) = 3 lines, a height of 90.
    label.setDimensions(width, measured.height * std::ceil(measured.width / width));
}

void setStringWithWidthLimit(platform::Label& label, const std::string& text, double maxWidth) {
    label.setString(text);
    const double w = label.getContentSize().width;
    // A text 300 wide with a limit of 240 gets the scale 0.8. One that fits gets 1, which undoes
    // the shrinking left by a longer text before it.
    label.setScale(w > maxWidth && w > 0 ? maxWidth / w : 1.0);
}

// --- node events ----------------------------------------------------------------------------------

void listenOnceNodeEvent(platform::Node& node, std::string_view eventName, std::function<void()> fn) {
    const std::optional<platform::NodeEvent> wanted = nodeEventByName(eventName);
    if (!wanted) throw Error("listenOnceNodeEvent: unknown node event: " + std::string(eventName));
    node.setNodeEventHandler([event = *wanted, fn = std::move(fn)](platform::Node& n, platform::NodeEvent e) {
        if (e != event) return;
        std::function<void()> call = fn;  // unregistering frees this closure
        // Unregistered before the call, so a handler that fn sets on the same node stays in place.
        n.setNodeEventHandler({});
        if (call) call();
    });
}

}  // namespace qz::display
