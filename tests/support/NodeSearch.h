#pragma once

#include <memory>

#include "platform/scene/Director.h"
#include "platform/scene/Node.h"

namespace testsupport {

// Finds the first node of a class in a tree, depth first (a popup sits under its mask).
class NodeSearch {
public:
    template <class V>
    static std::shared_ptr<V> find(const platform::Node& node) {
        for (const auto& child : node.getChildren()) {
            if (auto v = std::dynamic_pointer_cast<V>(child)) return v;
            if (auto v = find<V>(*child)) return v;
        }
        return nullptr;
    }
    // The same in the running scene.
    template <class V>
    static std::shared_ptr<V> inRunningScene() {
        const auto* scene = platform::Director::shared().getRunningScene();
        return scene ? find<V>(*scene) : nullptr;
    }
};

}  // namespace testsupport
