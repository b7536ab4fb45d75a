/*
 * Copies construction options into the instance's fields and re-raises each node lifecycle hook as
 * a named event.
 */
#include "views/BaseView.h"

#include "lib/Utils.h"

namespace qz {

BaseView::BaseView(const Json& options) : Events(static_cast<BaseClass&>(*this)) {
    if (fields().is_null()) fields() = Json::object();
    if (options.is_object()) apply(fields(), options);
    setNodeEventHandler([](platform::Node& node, platform::NodeEvent event) { NodeExt::dispatchHook(node, event); });
}

void BaseView::onNodeEnter() {
    trigger("node_onEnter");
}

void BaseView::onNodeExit() {
    trigger("node_onExit");
}

void BaseView::onNodeEnterTransitionFinish() {
    trigger("node_onEnterTransitionFinish");
}

void BaseView::onNodeExitTransitionStart() {
    trigger("node_onExitTransitionStart");
}

void BaseView::onNodeCleanup() {
    // Raised before stopListening() and unbind(), so handlers for the cleanup event are still
    // attached when it fires.
    trigger("node_cleanup");
    stopListening();
    unbind();
}

}  // namespace qz
