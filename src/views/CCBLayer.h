#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "lib/BaseClass.h"
#include "lib/Events.h"
#include "lib/NodeExt.h"
#include "platform/scene/Node.h"
#include "platform/ui/LayoutReader.h"
#include "platform/ui/TimelineManager.h"

namespace qz {

// A node that loads one layout document: it binds the document's outlets (pElements), builds the
// ccb_map widget behind each embedded document that is an outlet, gives labels and buttons the
// house style, binds button handlers with the click sound, runs timeline sequences and raises the
// node lifecycle events "node_onEnter", "node_onEnterTransitionFinish", "node_onExitTransitionStart",
// "node_onExit" and "node_cleanup" on itself.
class CCBLayer : public platform::Node, public BaseClass, public Events, public NodeHooks {
    QZ_CLASS(CCBLayer, BaseClass)

    // Handlers get their target first, then the control that was tapped.
    using Handler = std::function<void(BaseClass& target, platform::Node& sender)>;
    using KeyframeCallback = std::function<void(BaseClass& target)>;

    // Every layer and view is made here (or by a subclass's create through it): the node must be
    // shared before it takes the node extensions.
    template <class T = CCBLayer, class... A>
    static std::shared_ptr<T> create(A&&... args) {
        auto layer = platform::Node::make<T>(std::forward<A>(args)...);
        NodeExt::extend(layer);
        return layer;
    }

    CCBLayer();
    ~CCBLayer() override;

    // Loads the document at the path (found through the search paths) into the layer. A missing
    // file logs "File not exsit [CCBLayer:loadCCB]" and the path and loads nothing; a file that is
    // not a sound layout document throws platform::LayoutError. A frame that shows the layout as
    // its page (TabView) takes over from here.
    virtual void loadCCB(const std::string& path);
    // Binds outlets and embedded widgets (loadCCB calls it).
    void parse();

    platform::NodePtr getNode(const std::string& name) const;
    template <class T>
    std::shared_ptr<T> getNode(const std::string& name) const {
        return std::dynamic_pointer_cast<T>(getNode(name));
    }
    void removeNode(const std::string& name);

    // The handler runs after the click sound "btn" on every tap; the target defaults to the layer.
    // A button gets it for its touch-up-inside, a menu item as its callback; a later call on the
    // same outlet replaces it.
    void setHandler(const std::string& name, Handler handler, BaseClass* target = nullptr);
    // Runs the sequence of the document itself; false when there is no such sequence.
    bool runAnimation(const std::string& name);
    // The action of the document's keyframe callbacks of that name.
    void setKeyframeCallback(const std::string& name, KeyframeCallback callback, BaseClass* target = nullptr);
    // The house style on every node beneath `node` (the layer when null).
    void makeDefault(platform::Node* node = nullptr);
    platform::Vec2 getCenter() const;

    void onNodeEnter() override;
    void onNodeExit() override;
    void onNodeEnterTransitionFinish() override;
    void onNodeExitTransitionStart() override;
    void onNodeCleanup() override;

    // The layout binding, under the system's names.
    std::unique_ptr<platform::LayoutReader> ccbReader;
    platform::NodePtr pRootNode;
    std::string pDocumentName;
    std::shared_ptr<platform::TimelineManager> pAnimManager;
    std::map<std::string, platform::NodePtr> pElements;
    struct ModuleSlot {
        platform::NodePtr placeholder;
        std::string document;
    };
    std::map<std::string, ModuleSlot> pModules;  // only while binding

protected:
    // The five events, by the scene graph's stage.
    void raiseNodeEvent(const char* name);
};

}  // namespace qz
