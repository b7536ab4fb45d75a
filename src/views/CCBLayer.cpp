/*
 * Turns a layout file into a live node tree with named elements. loadCCB() reads the graph,
 * attaches its root and calls parse(), which sorts the outlets into plain nodes and embedded
 * documents, then swaps each embedded document for a widget from ccb_map. Lookups, handlers and
 * animations work on what parse() leaves in pElements and pAnimManager, so they are useful only
 * after a load. Cleanup drops those references again.
 */
#include "views/CCBLayer.h"

#include "lib/Display.h"
#include "lib/Log.h"
#include "lib/Music.h"
#include "lib/ScrollViewExt.h"
#include "lib/SpriteExt.h"
#include "platform/FileUtils.h"
#include "platform/scene/Label.h"
#include "platform/scene/ScrollView.h"
#include "platform/scene/Sprite.h"
#include "platform/ui/ControlButton.h"
#include "platform/ui/LayoutValidator.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/SubDocumentNode.h"
#include "views/CCBView.h"
#include "views/CcbMap.h"
#include "views/MakeButtonTitle.h"

namespace qz {

namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

// True when the node lies inside an embedded document that a widget will replace: what the reader
// built there is thrown away, so its outlets must not reach the layer.
bool insideMappedDocument(const platform::Node* node, const std::string& ownName) {
    // The walk starts at the parent, so a placeholder that is itself an outlet is not hidden by
    // its own mapping.
    for (const platform::Node* n = node ? node->getParent() : nullptr; n; n = n->getParent()) {
        auto* sub = dynamic_cast<const platform::SubDocumentNode*>(n);
        // The layer's own document name is excepted, so a layer whose class has a row in ccb_map
        // still binds its own outlets.
        if (sub && sub->getControllerName() != ownName && ccb_map().has(sub->getControllerName())) return true;
    }
    return false;
}

}  // namespace

CCBLayer::CCBLayer() : Events(static_cast<BaseClass&>(*this)), ccbReader(std::make_unique<platform::LayoutReader>()) {
    setAnchorPoint({0, 0});
    ignoreAnchorPointForPosition(false);
    // The hook dispatcher, as setNodeEventEnabled installs it (the node is not shared yet).
    setNodeEventHandler([](platform::Node& node, platform::NodeEvent event) { NodeExt::dispatchHook(node, event); });
}

CCBLayer::~CCBLayer() = default;

void CCBLayer::loadCCB(const std::string& path) {
    if (!platform::FileUtils::shared().isFileExist(path)) {
        printLine("File not exsit [CCBLayer:loadCCB] " + path);
        return;
    }
    pRootNode = ccbReader->readNodeGraphFromFile(path);
    // Needed before parse(), which recognises the layer's own timeline manager and outlets by this
    // name.
    pDocumentName = platform::LayoutValidator::baseName(path);
    pRootNode->setAnchorPoint({0, 0});
    pRootNode->ignoreAnchorPointForPosition(false);
    pRootNode->setPosition(0, 0);
    setContentSize(pRootNode->getContentSize());
    // The root has to be attached before parse(), whose styling pass walks down from the layer's
    // children.
    addChild(pRootNode);
    ignoreAnchorPointForPosition(false);
    parse();
}

// Works in stages: collect outlets, sort them by node type, check that every embedded document has
// a class, and only then replace placeholders. The layout reader must already hold a loaded
// document.
void CCBLayer::parse() {
    const auto roots = ccbReader->getNodesWithAnimationManagers();
    const auto& managers = ccbReader->getAnimationManagers();
    std::vector<std::pair<std::string, platform::NodePtr>> outlets;
    for (std::size_t i = 0; i < managers.size(); ++i) {
        const auto& manager = managers[i];
        const std::string controller = manager->getDocumentControllerName();
        if (controller == pDocumentName) pAnimManager = manager;
        if (trimmed(controller).empty()) continue;
        // An embedded document with a row in ccb_map is replaced by a widget, so the outlets the
        // reader found inside it are skipped here.
        if (controller != pDocumentName && ccb_map().has(controller)) continue;
        if (insideMappedDocument(roots[i].get(), pDocumentName)) continue;
        const auto& names = manager->getDocumentOutletNames();
        const auto nodes = manager->getDocumentOutletNodes();
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (nodes[k]) outlets.emplace_back(names[k], nodes[k]);
        }
    }

    for (const auto& [name, node] : outlets) {
        if (auto* sub = dynamic_cast<platform::SubDocumentNode*>(node.get())) {
            pModules[name] = ModuleSlot{node, sub->getControllerName()};
            // A name lives in one map at a time. When two outlets share a name, the later one
            // wins, even if one is a plain node and the other an embedded document.
            pElements.erase(name);
        } else if (auto view = std::dynamic_pointer_cast<platform::ScrollView>(node)) {
            pElements[name] = ScrollViewExt::extend(view);
            pModules.erase(name);
        } else if (auto sprite = std::dynamic_pointer_cast<platform::Sprite>(node)) {
            pElements[name] = SpriteExt::extend(sprite);
            pModules.erase(name);
        } else {
            pElements[name] = display::warpNode(node);
            pModules.erase(name);
        }
    }

    // All rows are checked before any widget is built, so a missing class throws while every
    // placeholder is still in place.
    for (auto& [name, slot] : pModules) {
        if (!ccb_map().has(slot.document)) {
            // The message is built before the map is cleared, because name and slot refer to
            // entries inside it.
            const std::string message = "[CCBLayer:parse] the embedded layout document \"" + slot.document +
                                        "\" (outlet \"" + name + "\" of " + pDocumentName + ") has no class in ccb_map";
            pModules.clear();
            throw Error(message);
        }
    }
    for (auto& [name, slot] : pModules) {
        // A widget whose constructor loads a layout runs its own parse() here, so nested documents
        // are built from the inside out.
        std::shared_ptr<CCBView> widget = ccb_map().create(slot.document);
        display::copyNodeInfo(*widget, *slot.placeholder);
        // A placeholder without a parent leaves the widget reachable through pElements but outside
        // the tree.
        if (platform::Node* parent = slot.placeholder->getParent()) {
            parent->addChild(widget);
            parent->removeChild(slot.placeholder.get());
        }
        pElements[name] = widget;
    }
    pModules.clear();
    // Runs after the swaps so that it reaches the new widgets too; those that loaded a layout were
    // already styled by their own parse() and are visited again.
    makeDefault(this);
}

platform::NodePtr CCBLayer::getNode(const std::string& name) const {
    auto it = pElements.find(name);
    return it == pElements.end() ? nullptr : it->second;
}

void CCBLayer::removeNode(const std::string& name) {
    auto it = pElements.find(name);
    if (it == pElements.end()) return;
    // Kept in a local because erasing the entry invalidates the iterator. The name is already gone
    // from pElements when the node leaves its parent.
    const platform::NodePtr node = it->second;
    pElements.erase(it);
    node->removeFromParent();
}

void CCBLayer::setHandler(const std::string& name, Handler handler, BaseClass* target) {
    const platform::NodePtr node = getNode(name);
    if (!node) {
        printLine("[setHandler] object {" + name + "} is nil");
        return;
    }
    // The target is the layer or an object the caller keeps alive as long as the layer; the
    // control lives under the layer, so neither is held here.
    BaseClass* self = target ? target : this;
    // One wrapper serves both control types. The click sound plays even when the handler is empty.
    auto bound = [self, handler = std::move(handler)](platform::Node& sender) {
        Music::play("btn");
        if (handler) handler(*self, sender);
    };
    if (auto* button = dynamic_cast<platform::ControlButton*>(node.get())) {
        button->setTouchUpInsideHandler([bound](platform::ControlButton& b) { bound(b); });
    } else if (auto* item = dynamic_cast<platform::MenuItem*>(node.get())) {
        item->setCallback([bound](platform::MenuItem& i) { bound(i); });
    } else {
        printLine("[setHandler] object {" + name + "} is neither a button nor a menu item");
    }
}

// Also false before a document is loaded and after cleanup, when there is no timeline manager.
bool CCBLayer::runAnimation(const std::string& name) {
    return pAnimManager && pAnimManager->runAnimationsForSequenceNamed(name);
}

void CCBLayer::setKeyframeCallback(const std::string& name, KeyframeCallback callback, BaseClass* target) {
    // Without a timeline manager the callback is dropped silently, so this has to follow
    // loadCCB().
    if (!pAnimManager) return;
    BaseClass* self = target ? target : this;
    // The key is the name behind a fixed prefix: "hit" is registered as "1:hit".
    pAnimManager->setCallFunc("1:" + name, [self, callback = std::move(callback)] {
        if (callback) callback(*self);
    });
}

void CCBLayer::makeDefault(platform::Node* node) {
    if (!node) node = this;
    // Iterates over a copy of the child list, so styling a button may change the children without
    // upsetting the loop.
    const auto children = node->getChildren();
    for (const platform::NodePtr& child : children) {
        if (auto* label = dynamic_cast<platform::Label*>(child.get())) {
            // Only labels without a bitmap font file get the shadow.
            if (label->getBMFontFilePath().empty()) label->enableShadow({92, 63, 49, 255}, {1, -1});
        }
        if (auto* button = dynamic_cast<platform::ControlButton*>(child.get())) MakeButtonTitle(*button);
        makeDefault(child.get());
    }
}

// The point is in the layer's own coordinates: a content size of 640 by 960 gives (320, 480).
platform::Vec2 CCBLayer::getCenter() const {
    const platform::Size& size = getContentSize();
    return {size.width / 2, size.height / 2};
}

void CCBLayer::raiseNodeEvent(const char* name) {
    trigger(name);
}

void CCBLayer::onNodeEnter() {
    raiseNodeEvent("node_onEnter");
}

void CCBLayer::onNodeExit() {
    raiseNodeEvent("node_onExit");
}

void CCBLayer::onNodeEnterTransitionFinish() {
    raiseNodeEvent("node_onEnterTransitionFinish");
}

void CCBLayer::onNodeExitTransitionStart() {
    raiseNodeEvent("node_onExitTransitionStart");
}

void CCBLayer::onNodeCleanup() {
    // Raised first, while listeners are attached and getNode() still finds the elements.
    raiseNodeEvent("node_cleanup");
    unbind();
    stopListening();
    pElements.clear();
    pModules.clear();
    pRootNode.reset();
    pAnimManager.reset();
    // A fresh reader rather than null, since loadCCB() and parse() use it without a check.
    ccbReader = std::make_unique<platform::LayoutReader>();
}

}  // namespace qz
