#pragma once

#include <memory>

#include "lib/BaseClass.h"
#include "lib/Events.h"
#include "lib/NodeExt.h"
#include "platform/scene/Node.h"

namespace qz {

// A plain node for views that build their content in code. Its options become fields of the
// instance (fields()); it raises the same five node events as CCBLayer.
class BaseView : public platform::Node, public BaseClass, public Events, public NodeHooks {
    QZ_CLASS(BaseView, BaseClass)

    template <class T = BaseView, class... A>
    static std::shared_ptr<T> create(A&&... args) {
        auto view = platform::Node::make<T>(std::forward<A>(args)...);
        NodeExt::extend(view);
        return view;
    }

    explicit BaseView(const Json& options = Json::object());

    void onNodeEnter() override;
    void onNodeExit() override;
    void onNodeEnterTransitionFinish() override;
    void onNodeExitTransitionStart() override;
    void onNodeCleanup() override;
};

}  // namespace qz
